// The main window's commands by number (its menu items, accelerators, submenus, notebooks and
// the consoles' title-row buttons), and the way to give it one. No Qt here, so the consoles,
// the dialogs and the tests can include it without the main window's own header; the post is
// defined beside the main window (main_window.cpp).
#pragma once

// Commands of the main window (menu items and accelerators).
constexpr int CMD_ABOUT = 500;
constexpr int CMD_HOLIDAYS = 501;
constexpr int CMD_EVENTS = 503;
constexpr int CMD_REPORT_EVENTS = 504;
constexpr int CMD_REPORT_HOLIDAYS = 506;
constexpr int CMD_LOG_COMMENT = 507;
constexpr int CMD_SYSTEM_CONFIGURATION = 508;
constexpr int CMD_RUNNING_CONSOLE = 511;
constexpr int CMD_SCHEDULE_TASK = 512;
constexpr int CMD_SIGNAL_EVENT = 513;
constexpr int CMD_REPORT_TASKS = 515;
constexpr int CMD_LOG_CONSOLE = 516;
constexpr int CMD_STATUS_CONSOLE = 517;
constexpr int CMD_EXIT = 518;
constexpr int CMD_HELP_FOR_HELP = 519;
constexpr int CMD_LOG_FILE = 521;
constexpr int CMD_TILE = 524;
constexpr int CMD_JOB_QUEUES = 527;
constexpr int CMD_REPORT_JOB_QUEUES = 528;
constexpr int CMD_RESET_EVENT = 530;
constexpr int CMD_RESET_TASK = 531;
constexpr int CMD_RESET_TASK_EVENT_LINK = 532;
constexpr int CMD_SET_CONSOLE_FONT = 537;
constexpr int CMD_QUEUE_CONTROL = 538;
constexpr int CMD_SIGNAL_TASK = 540;
constexpr int CMD_SIGNAL_TASK_EVENT_LINK = 541;
constexpr int CMD_DIALOG_ACCELERATOR = 551;   // Esc: leads to Exit

// The Help menu's items that stand for system commands.
constexpr int CMD_EXTENDED_HELP = 0x8011;
constexpr int CMD_KEYS_HELP = 0x8012;
constexpr int CMD_HELP_INDEX = 0x8013;

// Submenus of the menu bar.
constexpr int MENU_EDIT = 502;
constexpr int MENU_FILE = 505;
constexpr int MENU_REPORTS = 510;
constexpr int MENU_HELP = 520;
constexpr int MENU_CONSOLE = 523;
constexpr int MENU_SIGNAL_EVENTS = 533;

// The notebooks as UM_CLOSE_NOTEBOOK names them.
constexpr int NOTEBOOK_SYSTEM_CONFIGURATION = 545;
constexpr int NOTEBOOK_SCHEDULE_TASK = 546;
constexpr int NOTEBOOK_JOB_QUEUES = 547;

// Buttons in a console's title row.
constexpr int CONSOLE_SNAP_SHOT = 573;
constexpr int CONSOLE_CLEAR_WINDOW = 574;

// Gives the main window a command as its menu or keys would, queued behind the messages
// waiting now. Main thread.
void PostMainWindowCommand(int command);
