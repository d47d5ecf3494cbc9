// The real qel, headless in a workspace, with and without the stand-in service: it registers
// with the record it is made to send and releases the registration at the stop; a missing
// service is logged and warned about unless NOSX or the setting says not to; a failed registration is logged
// and warned about, and the start goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "include/fixed_text.h"
#include "platform/profile.h"
#include "tests/engine_startup/qel_fixture.h"
#include "tests/sentrex/sentrex_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

qeltest::Process StartQel(qeltest::Workspace& ws, std::vector<std::string> args = {}) {
    qeltest::Process qel = ws.Start(qelstart::QelProgram(std::move(args)));
    EXPECT_TRUE(qel.started()) << qel.startError();
    // It serves its input queue once the start has gone past the registration.
    EXPECT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();
    return qel;
}

// Stops qel by the stop request; it must end by itself with 0.
void StopQel(const qeltest::Workspace& ws, qeltest::Process& qel) {
    // The request goes through the input queue, so qel must already be serving; StartQel has
    // waited for that.
    EXPECT_EQ(qelstart::SendStopRequest(ws), 0);
    const qeltest::RunResult end = qel.Wait(30s);
    EXPECT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
}

bool LogHas(const qeltest::Workspace& ws, const std::string& text) {
    // The blank in front and the line end behind tie the text to the end of a log line, so "RC:
    // -3" is not found in a line that ends in "RC: -30".
    return qeltest::ReadText(ws.File("QEL.LOG")).find(" " + text + "\r\n") != std::string::npos;
}

TEST(QelSentrex, RegistersWithTheStandInAndReleasesTheRegistrationAtTheStop) {
    qeltest::Workspace ws;
    qeltest::Process standIn = sxtest::StartStandIn(ws);
    qeltest::Process qel = StartQel(ws);
    EXPECT_TRUE(LogHas(ws, "Registered with Sentrex.")) << qeltest::ReadText(ws.File("QEL.LOG"));
    ASSERT_TRUE(sxtest::WaitForLine(standIn, "CONNECTED QEL4OS2v210")) << standIn.Stdout();

    const auto records = sxtest::ReceivedRecords(standIn);
    ASSERT_EQ(records.size(), 1u);
    const SentrexRegistration& record = records[0];
    EXPECT_EQ(FieldText(record.registrationId), "QEL4OS2v210");
    // The path is resolved first, since the working directory a process reads back has no symbolic
    // links in it. As in the field, 63 characters are kept.
    EXPECT_EQ(FieldText(record.workingDirectory),
              std::filesystem::canonical(ws.dir()).string().substr(0, 63));
    EXPECT_EQ(FieldText(record.parameters), "");
    EXPECT_EQ(FieldText(record.programPath),
              std::filesystem::canonical(qeltest::BinPath("qel")).string().substr(0, 71));
    EXPECT_EQ(FieldText(record.title), "QEL for OS/2 - Version 3");
    for (bool blank : {sxtest::BlankBehindText(record.registrationId), sxtest::BlankBehindText(record.workingDirectory),
                       sxtest::BlankBehindText(record.parameters), sxtest::BlankBehindText(record.programPath),
                       sxtest::BlankBehindText(record.title)}) {
        EXPECT_TRUE(blank);
    }
    EXPECT_EQ(record.flags, 0x80000090u);
    EXPECT_EQ(record.result, 0);
    EXPECT_EQ(sxtest::LinesAfter(standIn, "PEER ").at(0), std::to_string(qel.pid()));
    EXPECT_EQ(sxtest::LinesAfter(standIn, "ACK ").at(0), "OK");
    EXPECT_EQ(sxtest::LinesAfter(standIn, "MUTEX ").at(0), "OWNED");
    EXPECT_TRUE(sxtest::LinesAfter(standIn, "RELEASED ").empty()) << "held while qel runs";
    const std::string out = qel.Stdout();
    EXPECT_NE(out.find("pPIB->pib_pchcmd: "), std::string::npos) << "bit 31 asks for diagnostics";
    const size_t env = out.find("pPIB->pib_pchenv: ");
    ASSERT_NE(env, std::string::npos) << out;
    // Cuts out just the one line, from the label up to its line break, so that an equals sign
    // elsewhere in the output does not matter.
    const std::string envLine = out.substr(env, out.find('\n', env) - env);
    EXPECT_EQ(envLine.find('='), std::string::npos) << "a name, never its value: " << envLine;
    EXPECT_EQ(qel.Stderr().find("Sentrex"), std::string::npos) << qel.Stderr();

    StopQel(ws, qel);
    EXPECT_TRUE(sxtest::WaitForLine(standIn, "RELEASED QEL4OS2v210")) << standIn.Stdout();
    EXPECT_TRUE(LogHas(ws, "Shutdown Initiated."));
    EXPECT_FALSE(std::filesystem::exists(ws.runtimeDir() + "/PIPE.SX.QEL4OS2v210"));
}

TEST(QelSentrex, AMissingServiceIsLoggedAndWarnedAboutUnlessNosxOrTheSettingSuppressesIt) {
    struct Row {
        std::vector<std::string> args;
        bool suppressSetting;   // "Suppress Sentrex Warning": PARMS 2 bit 0x01 in QEL.INI
        bool warned;
    };
    // The rows are the plain start, which warns, then the NOSX argument and the saved setting,
    // each of which silences the warning by itself.
    for (const Row& row : {Row{{}, false, true}, Row{{"NOSX"}, false, false}, Row{{}, true, false}}) {
        // Each row gets its own workspace, so neither the log nor the profile of the row before
        // can decide its result.
        qeltest::Workspace ws;
        if (row.suppressSetting) {
            Profile profile;
            ASSERT_EQ(profile.Open(ws.File("QEL.INI")), 0);
            ASSERT_EQ(profile.WriteString("QEL", "VERSION", "03.01"), 0);   // else all defaults
            const uint8_t parms2 = 0x01;
            ASSERT_EQ(profile.WriteData("QEL", "PARMS 2", &parms2, 1), 0);
        }
        qeltest::Process qel = StartQel(ws, row.args);
        // The log entry is expected in all three rows: the argument and the setting silence the
        // warning, not the log.
        EXPECT_TRUE(LogHas(ws, "Sentrex Not Active")) << qeltest::ReadText(ws.File("QEL.LOG"));
        EXPECT_FALSE(LogHas(ws, "Registered with Sentrex."));
        EXPECT_EQ(qel.Stderr().find("QEL Warning: Sentrex Not Active") != std::string::npos, row.warned)
            << qel.Stderr();
        // The default flags ask for diagnostics, so an attempted registration would have printed
        // some.
        EXPECT_EQ(qel.Stdout(), "") << "no registration was tried";
        StopQel(ws, qel);
    }
}

TEST(QelSentrex, AFailedRegistrationIsLoggedAndWarnedAboutAndTheStartGoesOn) {
    qeltest::Workspace ws;
    qeltest::Process standIn = sxtest::StartStandIn(ws, "no-pipe");
    // NOSX is given on purpose: it silences the warning about a missing service, but one about a
    // failed registration must still appear.
    qeltest::Process qel = StartQel(ws, {"NOSX"});
    EXPECT_TRUE(LogHas(ws, "Error Registering with Sentrex. RC: -3")) << qeltest::ReadText(ws.File("QEL.LOG"));
    EXPECT_NE(qel.Stderr().find("QEL Warning: Error Registering with Sentrex. RC: -3"), std::string::npos)
        << qel.Stderr();
    EXPECT_NE(qel.Stdout().find("Open Name Pipe RC: "), std::string::npos) << qel.Stdout();
    EXPECT_FALSE(std::filesystem::exists(ws.runtimeDir() + "/PIPE.SX.QEL4OS2v210"));
    // With no registration in place, the stop must still end qel with 0.
    StopQel(ws, qel);
}

}  // namespace
