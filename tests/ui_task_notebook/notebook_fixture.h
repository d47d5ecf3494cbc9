// A data file and a log of the test's own in a temporary directory, the engine's lists reset,
// one job queue defined, scripted boxes and dialogs, and helpers that drive the Schedule Task
// notebook by control id.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/record_nodes.h"
#include "include/user_messages.h"
#include "platform/pm/control_window.h"
#include "platform/pm/message_receiver.h"
#include "ui/notebooks/notebook.h"
#include "platform/pm/scripted_pm_services.h"
#include "tests/support/engine_file_test.h"
#include "ui/notebooks/task_notebook.h"

namespace tasknb_test {

// Handles every event that is waiting, posted user messages included.
inline void Pump() { qeltest::PumpEvents(); }

// A window that stands for the notebook of a page tested on its own: it records the messages
// it receives and answers the record queries with the record it was given.
class FakeNotebook : public NotebookWindow {
public:
    explicit FakeNotebook(uintptr_t record = 0, uint32_t changeNotice = UM_TASK_RECORD_CHANGED)
        : NotebookWindow(nullptr, 0, 0, changeNotice), record_(record) {}
    std::vector<UserMessage> received;
    int Count(uint32_t msg) const {
        int n = 0;
        for (const UserMessage& m : received) n += m.msg == msg ? 1 : 0;
        return n;
    }
    void SetRecord(uintptr_t record) { record_ = record; }
    // Makes the page one of this notebook's.
    void Attach(NotebookPage& page) { page.AttachToNotebook(this, &entry_); }

protected:
    void ControlNotified(int, int) override {}
    uintptr_t UserMessageReceived(const UserMessage& message) override {
        if (message.msg == UM_QUERY_TASK_RECORD || message.msg == UM_QUERY_JOB_QUEUE_RECORD) return record_;
        received.push_back(message);
        return 0;
    }

private:
    uintptr_t record_;
    NotebookPageDef entry_{};
};

class NotebookTest : public qeltest::EngineFileTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A task in gTaskList, written to the data file.
    TaskNode* AddTask(int32_t id, const std::string& name, const std::string& program = "/bin/true");
    EventNode* AddEvent(int32_t id, const std::string& name, int16_t type, int32_t resetOnRun = 0, int32_t taskId = 0);

    // Opens the notebook and lets it set itself up.
    ScheduleTaskWindow* Open();
    ControlWindow* PageOf(int dialogId) const;
    // Turns the notebook to the page of a dialog id as a click on its tab would.
    ControlWindow* Turn(int dialogId);

    std::unique_ptr<QWidget> frame_;
    ScheduleTaskWindow* window_ = nullptr;
    JobQueueNode* queue_ = nullptr;
};

}  // namespace tasknb_test
