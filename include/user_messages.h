// The user-message numbers of the main window, the consoles, the object window and the
// notebooks: WM_USER (4096) plus an offset. Threads without windows post them through
// platform/pm/user_message.h.
#pragma once
#include <cstdint>

constexpr uint32_t WM_USER = 4096;

// Main window, consoles and object window.
constexpr uint32_t UM_SHOW_MESSAGE = WM_USER + 1;        // mp2 1: error box, else warning box
constexpr uint32_t UM_INIT = WM_USER + 2;
constexpr uint32_t UM_CLOSE_NOTEBOOK = WM_USER + 3;
constexpr uint32_t UM_STOP = WM_USER + 12;               // equals the request code REQ_STOP
constexpr uint32_t UM_PARENT_RESIZED = WM_USER + 16;
constexpr uint32_t UM_SNAPSHOT_STATUS = WM_USER + 36;
constexpr uint32_t UM_SNAPSHOT_LOG = WM_USER + 37;
constexpr uint32_t UM_REPORT_HOLIDAYS = WM_USER + 39;
constexpr uint32_t UM_REPORT_EVENTS = WM_USER + 40;
constexpr uint32_t UM_REPORT_TASKS = WM_USER + 41;
constexpr uint32_t UM_REPORT_JOB_QUEUES = WM_USER + 42;
constexpr uint32_t UM_TILE = WM_USER + 44;

// The record-notebook page protocol.
constexpr uint32_t UM_TURN_TO_PAGE = WM_USER + 4;
constexpr uint32_t UM_SET_TASK_RECORD = WM_USER + 5;
constexpr uint32_t UM_QUERY_TASK_RECORD = WM_USER + 6;
constexpr uint32_t UM_TASK_RECORD_CHANGED = WM_USER + 7;
constexpr uint32_t UM_SET_JOB_QUEUE_RECORD = WM_USER + 8;
constexpr uint32_t UM_QUERY_JOB_QUEUE_RECORD = WM_USER + 9;
constexpr uint32_t UM_JOB_QUEUE_RECORD_CHANGED = WM_USER + 10;
constexpr uint32_t UM_STORE_PAGE = WM_USER + 11;

static_assert(UM_SHOW_MESSAGE == 4097 && UM_CLOSE_NOTEBOOK == 4099 && UM_STOP == 4108);
static_assert(UM_PARENT_RESIZED == 4112 && UM_SNAPSHOT_STATUS == 4132 && UM_SNAPSHOT_LOG == 4133);
static_assert(UM_REPORT_HOLIDAYS == 4135 && UM_REPORT_JOB_QUEUES == 4138 && UM_TILE == 4140);
static_assert(UM_TURN_TO_PAGE == 4100 && UM_STORE_PAGE == 4107);
