/*
 * Gives a test in its own process a fresh engine with a real data file and log in a temporary
 * directory. SetUp resets the engine before it opens the files, and the scripted box services come
 * last. TearDown goes the other way: waiting events are handled while the boxes and lists still
 * exist, and the files are closed before the directory is removed.
 */
#include "tests/support/engine_file_test.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "platform/file_io.h"
#include "tests/support/test_kit.h"

namespace qeltest {

// Handling an event may post further ones, hence several rounds; the fixed number ends the loop
// even when events keep posting new ones.
void PumpEvents() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void EngineFileTest::SetUp() {
    char pattern[] = "/tmp/qel_engine_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ResetEngineState();
    gParms = 0;   // no alarms, no questions
    const int log = OpenLogFile((dir_ + "/QEL.LOG").c_str(), true);
    ASSERT_GE(log, 0);
    // The swap hands back the log that was in use before, which would otherwise stay open.
    if (const int previous = SwapLogFile(log); previous >= 0) CloseFile(previous);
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

void EngineFileTest::TearDown() {
    PumpEvents();
    services_.reset();
    ResetEngineState();
    if (gDataFile >= 0) CloseFile(gDataFile);
    gDataFile = -1;
    EXPECT_EQ(CloseLogFile(), 0);
    // With an error code a failed removal does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<uint8_t> EngineFileTest::FileBytes() const {
    std::ifstream in(DataPath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string EngineFileTest::LogText() const {
    return ReadText(dir_ + "/QEL.LOG");
}

std::vector<std::string> EngineFileTest::BoxTexts() const {
    return BoxTextsOf(*services_);
}

}  // namespace qeltest
