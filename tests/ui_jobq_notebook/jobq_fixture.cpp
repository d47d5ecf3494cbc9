#include "tests/ui_jobq_notebook/jobq_fixture.h"

#include <QCoreApplication>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/data_file.h"
#include "engine/engine_state.h"
#include "engine/lists.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "platform/file_io.h"
#include "tests/support/test_kit.h"

namespace jobqnb_test {

void Pump() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool StoredAsIs(const std::vector<uint8_t>& file, const JobQueueNode* queue) {
    if (queue->dataOffset <= 8 || file.size() < static_cast<size_t>(queue->dataOffset) + sizeof(JobQueueRecord)) {
        return false;
    }
    return file[queue->dataOffset - 8] == 'Q' &&
           std::memcmp(file.data() + queue->dataOffset, &queue->rec, sizeof(JobQueueRecord)) == 0;
}

void JobQueueNotebookTest::SetUp() {
    char pattern[] = "/tmp/qel_jobqnb_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    FreeAllLists();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    gParms = 0;
    const int log = OpenLogFile((dir_ + "/QEL.LOG").c_str(), true);
    ASSERT_GE(log, 0);
    SwapLogFile(log);
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    mode.writeThrough = true;
    gDataFile = OpenFile(DataPath(), mode);
    ASSERT_GE(gDataFile, 0);
    ASSERT_EQ(WriteDataFileHeader(), 0);
    services_ = std::make_unique<ScriptedPmServices>();
}

void JobQueueNotebookTest::TearDown() {
    window_ = nullptr;
    frame_.reset();
    Pump();
    services_.reset();
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        FreeAllLists();
    }
    if (gDataFile >= 0) CloseFile(gDataFile);
    gDataFile = -1;
    CloseLogFile();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<uint8_t> JobQueueNotebookTest::FileBytes() const {
    std::ifstream in(DataPath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string JobQueueNotebookTest::LogText() const {
    return qeltest::ReadText(dir_ + "/QEL.LOG");
}

std::vector<std::string> JobQueueNotebookTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const BoxRequest& box : services_->Boxes()) texts.push_back(box.text);
    return texts;
}

JobQueueNode* JobQueueNotebookTest::AddQueue(int32_t id, const std::string& name) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    JobQueueNode* q = NewNode<JobQueueNode>();
    q->rec.id = id;
    SetFieldText(q->rec.name, name);
    SetFieldText(q->rec.description, "test queue");
    q->rec.maxRunningTasks = 5;
    q->rec.rules = DefaultEligibilityBlock();
    q->rec.priorityClass = PRIORITY_REGULAR;
    AddJobQueueAtHead(q);
    ++gJobQueueCount;
    if (id > gMaxJobQueueId) gMaxJobQueueId = id;
    EXPECT_GT(WriteNodeRecord(*q), 0);
    return q;
}

TaskNode* JobQueueNotebookTest::AddTask(int32_t id, const std::string& name, int32_t jobQueueId) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* t = NewNode<TaskNode>();
    t->rec.id = id;
    SetFieldText(t->rec.name, name);
    t->rec.maxConcurrentRuns = 1;
    t->rec.rules = DefaultEligibilityBlock();
    t->rec.runOption = RUN_RECURRING;
    t->rec.sessionType = SESSION_DEFAULT;
    t->rec.jobQueueId = jobQueueId;
    AddTaskAtHead(t);
    ++gTaskCount;
    if (id > gMaxTaskId) gMaxTaskId = id;
    EXPECT_GT(WriteNodeRecord(*t), 0);
    return t;
}

JobQueueWindow* JobQueueNotebookTest::Open() {
    frame_.reset(OpenJobQueueNotebook(nullptr));
    window_ = dynamic_cast<JobQueueWindow*>(dynamic_cast<NotebookFrame*>(frame_.get())->Client());
    Pump();
    return window_;
}

RecordPage* JobQueueNotebookTest::PageOf(int dialogId) const {
    return dynamic_cast<RecordPage*>(window_->Page(dialogId));
}

RecordPage* JobQueueNotebookTest::Turn(int dialogId) {
    const NotebookPageDef* entry = window_->EntryOfDialog(static_cast<uint32_t>(dialogId));
    EXPECT_NE(entry, nullptr) << dialogId;
    if (entry != nullptr) window_->NotebookControl()->TurnToPage(entry->pageId);
    Pump();
    return PageOf(dialogId);
}

std::string JobQueueNotebookTest::Title() const {
    return frame_->windowTitle().toStdString();
}

}  // namespace jobqnb_test
