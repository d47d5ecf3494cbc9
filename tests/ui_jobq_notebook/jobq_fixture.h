// A data file and a log of the test's own in a temporary directory, the engine's lists reset,
// scripted boxes, and helpers that drive the Job Queue Configuration notebook by control id.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/record_nodes.h"
#include "platform/pm/control_window.h"
#include "platform/pm/scripted_pm_services.h"
#include "tests/support/engine_file_test.h"
#include "ui/notebooks/job_queue_notebook.h"
#include "ui/notebooks/record_page.h"

namespace jobqnb_test {

// Handles every event that is waiting, posted user messages included.
inline void Pump() { qeltest::PumpEvents(); }

class JobQueueNotebookTest : public qeltest::EngineFileTest {
protected:
    void TearDown() override;

    // A job queue in gJobQueueList with the default run rules, written to the data file.
    JobQueueNode* AddQueue(int32_t id, const std::string& name);
    // A task in gTaskList that names the job queue.
    TaskNode* AddTask(int32_t id, const std::string& name, int32_t jobQueueId);

    // Opens the notebook and lets it set itself up.
    JobQueueWindow* Open();
    RecordPage* PageOf(int dialogId) const;
    // Turns the notebook to the page of a dialog id as a click on its tab would.
    RecordPage* Turn(int dialogId);
    std::string Title() const;

    std::unique_ptr<QWidget> frame_;
    JobQueueWindow* window_ = nullptr;
};

// Whether the stored bytes of a job queue stand at its place in the data file as kind 'Q'.
bool StoredAsIs(const std::vector<uint8_t>& file, const JobQueueNode* queue);

}  // namespace jobqnb_test
