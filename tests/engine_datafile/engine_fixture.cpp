/*
 * Gives a test a data file and a log in a new temporary directory, and builds data-file images in
 * memory. Set-up opens the log alone; a test opens the data file itself, either empty or from an
 * image. An image starts with the header bytes, and records are appended to it, an 8-byte prefix
 * before the payload. After the engine has run, tests compare the file's bytes and the log's texts
 * with what they expect.
 */
#include "tests/engine_datafile/engine_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/log/log.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/file_io.h"

namespace datafile_test {

namespace {

// gRestart is cleared here because load tests set it, and a value left over would make a later
// load keep saved states.
void ResetEngine() {
    ResetEngineState();
    gRestart = 0;
}

}  // namespace

void EngineTest::SetUp() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // literal.
    char pattern[] = "/tmp/qel_datafile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/QEL.LOG";
    ResetEngine();
    const int fd = OpenLogFile(log_.c_str(), true);
    ASSERT_GE(fd, 0);
    const int old = SwapLogFile(fd);
    // A negative previous descriptor proves that no earlier log was still installed.
    ASSERT_LT(old, 0);
}

void EngineTest::TearDown() {
    CloseData();
    EXPECT_EQ(CloseLogFile(), 0);
    ResetEngine();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void EngineTest::OpenData() {
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    mode.writeThrough = true;
    gDataFile = OpenFile(DataPath(), mode);
    // A failed ASSERT returns from this method only; the calling test runs on.
    ASSERT_GE(gDataFile, 0);
}

void EngineTest::CloseData() {
    // The value -1 marks the file as closed, so TearDown may call this again after a test has done
    // so.
    if (gDataFile >= 0) CloseFile(gDataFile);
    gDataFile = -1;
}

// The old handle is closed before the rewrite, and truncation keeps a shorter image from leaving
// an old tail. The stream is closed before OpenData so that its bytes have reached the file.
void EngineTest::WriteAndOpen(const Bytes& image) {
    CloseData();
    std::ofstream out(DataPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    OpenData();
}

Bytes EngineTest::FileBytes() const {
    std::ifstream in(DataPath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stamp and the blank after it take 15 characters. A shorter line still yields an entry, an
// empty one, so counts of lines stay right.
std::vector<std::string> EngineTest::LogTexts() const {
    std::ifstream in(log_, std::ios::binary);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "MM/DD HH:MM:SS text"
        texts.push_back(line.size() > 15 ? line.substr(15) : std::string());
    }
    return texts;
}

bool EngineTest::Logged(std::string_view text) const {
    for (const std::string& t : LogTexts())
        if (t == text) return true;
    return false;
}

Bytes Header() {
    const DataFileHeader h = CurrentDataFileHeader();
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    return Bytes(p, p + sizeof h);
}

// The length is what gets written, while prefixLength is what the prefix claims. Tests make them
// differ to build corrupt records: 100 and 984 give a task cut short.
Bytes Record(char kind, const void* data, int32_t length, int32_t prefixLength) {
    DataRecordPrefix prefix{};
    prefix.kind = kind;
    prefix.length = prefixLength;
    Bytes out(sizeof prefix + static_cast<size_t>(length));
    std::memcpy(out.data(), &prefix, sizeof prefix);
    // The guard lets a record without payload pass a null data pointer.
    if (length > 0) std::memcpy(out.data() + sizeof prefix, data, static_cast<size_t>(length));
    return out;
}

Bytes FreeRecord(int32_t length) {
    Bytes blanks(static_cast<size_t>(length), ' ');
    return Record(RECORD_FREE, blanks.data(), length, length);
}

void Append(Bytes& file, const Bytes& part) { file.insert(file.end(), part.begin(), part.end()); }

TaskRecord Task(int32_t id, std::string_view name, int32_t jobQueueId) {
    TaskRecord t{};
    t.id = id;
    SetFieldText(t.name, name);
    SetFieldText(t.program, "/bin/true");
    t.runOption = RUN_RECURRING;
    t.maxConcurrentRuns = 1;
    t.sessionType = SESSION_DEFAULT;
    t.linkCount = 7;   // whatever was stored: the load recounts it
    t.jobQueueId = jobQueueId;
    return t;
}

EventRecord Event(int32_t id, std::string_view name, int16_t type, int32_t resetOnRun) {
    EventRecord e{};
    e.id = id;
    SetFieldText(e.name, name);
    e.type = type;
    e.resetOnRun = resetOnRun;
    return e;
}

JobQueueRecord JobQueue(int32_t id, std::string_view name) {
    JobQueueRecord q{};
    q.id = id;
    SetFieldText(q.name, name);
    q.maxRunningTasks = 1;
    q.priorityClass = PRIORITY_REGULAR;
    return q;
}

HolidayRecord Holiday(std::string_view date, std::string_view name, std::string_view weekday) {
    HolidayRecord h{};
    SetPaddedText(h.date, date);
    SetPaddedText(h.name, name);
    SetPaddedText(h.weekday, weekday);
    return h;
}

// The ids are not checked, so tests can build links to a missing task or event.
LinkRecord Link(int32_t taskId, int32_t eventId, uint8_t state, uint8_t resetOnRun) {
    LinkRecord l{};
    l.taskId = taskId;
    l.eventId = eventId;
    l.state = state;
    l.resetOnRun = resetOnRun;
    return l;
}

QueuedTaskRecord Queued(int32_t jobQueueId, int32_t taskId, std::string_view name) {
    QueuedTaskRecord w{};
    w.jobQueueId = jobQueueId;
    w.taskId = taskId;
    SetFieldText(w.name, name);
    return w;
}

InterruptedTaskRecord Interrupted(int32_t taskId, std::string_view stamp) {
    InterruptedTaskRecord a{};
    a.taskId = taskId;
    SetFieldText(a.startStamp, stamp);
    return a;
}

}  // namespace datafile_test
