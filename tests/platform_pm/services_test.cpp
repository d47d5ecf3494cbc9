// Boxes, dialogs, the alarm and the editor: the real ones without a display, the style word,
// the scripted double, the editor's command line and the stored font record.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/pm/editor.h"
#include "platform/pm/font_qt.h"
#include "platform/pm/pm_services.h"
#include "platform/pm/scripted_pm_services.h"

// Calls the box, dialog, alarm and editor services through their free functions, first with no
// display and then with a scripted double in their place. Without a display a box gives its
// default answer and writes a line to standard error, while a dialog cancels and leaves the
// caller's output alone. The double must exist and hold its answers before the calls are made, and
// its record is read afterwards. The last two tests need neither: one builds an editor command
// from a supplied program lookup, the other turns font records into bytes and back.
TEST(MessageBoxes, StyleWordChoosesButtonsAndDefault) {
    struct Case {
        // The lowest hex digit selects the button set and the third digit the default button,
        // counted from zero. 0x0203 is therefore set 3, Yes/No/Cancel, with button 2 as default,
        // which answers Cancel.
        int style;
        BoxButtons buttons;
        int answer;   // the default button's answer
    };
    const Case cases[] = {
        {0x0000, BoxButtons::Ok, kBoxOk},
        {0x0001, BoxButtons::OkCancel, kBoxOk},
        {0x0101, BoxButtons::OkCancel, kBoxCancel},
        {0x0004, BoxButtons::YesNo, kBoxYes},
        {0x0104, BoxButtons::YesNo, kBoxNo},
        {0x0003, BoxButtons::YesNoCancel, kBoxYes},
        {0x0203, BoxButtons::YesNoCancel, kBoxCancel},
        {0x0204, BoxButtons::YesNo, kBoxYes},   // no third button: the first is the default
        {0x0100, BoxButtons::Ok, kBoxOk},
    };
    for (const Case& c : cases) {
        const BoxRequest request = BoxRequestFromStyle("T", "x", c.style, BoxIcon::None);
        // The style is printed in decimal when a row fails, so 0x0203 shows up as 515.
        EXPECT_EQ(request.buttons, c.buttons) << c.style;
        EXPECT_EQ(DefaultBoxAnswer(request), c.answer) << c.style;
    }
}

TEST(MessageBoxes, WithoutADisplayABoxIsOneLineAndItsDefaultAnswer) {
    // Everything below describes behaviour without a display, so the test ends here if there is
    // one.
    ASSERT_FALSE(HasDisplay());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowWarningOrErrorBox(false, "Are you sure you want to exit?", 0x0104), kBoxNo);
    EXPECT_EQ(ShowWarningOrErrorBox(true, "QEL Already Active.\nBye", 0), kBoxOk);
    // The first argument selects the Error or Warning prefix. The newline inside the second text
    // has become a space, which keeps one box to one line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QEL Warning: Are you sure you want to exit?\nQEL Error: QEL Already Active. Bye\n");

    testing::internal::CaptureStderr();
    int fromWorker = 0;
    // The join comes before fromWorker is read, so the worker's write is complete. Off the main
    // thread the line is still written, but the result says that no box was shown instead of
    // giving a default answer.
    std::thread([&] { fromWorker = ShowWarningOrErrorBox(true, "worker", 0); }).join();
    EXPECT_EQ(fromWorker, kBoxNotShown);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QEL Error: worker\n");
}

TEST(MessageBoxes, WithoutADisplayDialogsCancelAndNoEditorStarts) {
    testing::internal::CaptureStderr();
    // A marker value, so that a cancelled dialog which wrote to its output would be noticed.
    std::string chosen = "unchanged";
    FileDialogRequest request;
    request.title = "QEL for OS/2 - Log File Name";
    EXPECT_EQ(ShowFileDialog(request, &chosen), kDialogCancel);
    EXPECT_EQ(chosen, "unchanged");
    FontRecord font{};
    EXPECT_EQ(ShowFontDialog("QEL Console Window Font Selection", &font), kDialogCancel);
    EXPECT_EQ(font.flags, 0u);
    EXPECT_EQ(LaunchEditor("TASK.RPT"), kEditorNoDisplay);
    SoundAlarm(AlarmKind::Error);   // nothing to hear, nothing to break
    const std::string lines = testing::internal::GetCapturedStderr();
    // Only the part up to the colon is checked, which leaves the rest of the line free to change.
    EXPECT_NE(lines.find("QEL for OS/2 - Log File Name: "), std::string::npos);
}

TEST(ScriptedServices, RecordsCallsAndAnswersFromTheScript) {
    // None of the calls below receives this object; they reach it because it exists. Answers are
    // used up in order, so one box answer covers the first of the two boxes and the second falls
    // back to its default.
    ScriptedPmServices script;
    script.AnswerBox(kBoxNo);
    script.AnswerFileDialog(kDialogOk, "/tmp/x/QEL.LOG");
    script.AnswerFontDialog(kDialogOk, MakeFontRecord("Mono", 100, 400, false));

    EXPECT_EQ(ShowWarningOrErrorBox(false, "Are you sure you want to exit?", 0x0104), kBoxNo);
    EXPECT_EQ(ShowWarningOrErrorBox(true, "second", 0x0104), kBoxNo);   // script empty: default
    std::string chosen;
    EXPECT_EQ(ShowFileDialog({false, "Log", "OK", "*.LOG", ""}, &chosen), kDialogOk);
    EXPECT_EQ(chosen, "/tmp/x/QEL.LOG");
    // The single file answer is already spent, and a file dialog without one cancels.
    EXPECT_EQ(ShowFileDialog({true, "Report", "OK", "TASK.RPT", ""}, &chosen), kDialogCancel);
    FontRecord font{};
    EXPECT_EQ(ShowFontDialog("Font", &font), kDialogOk);
    EXPECT_STREQ(font.familyName, "Mono");
    // An alarm may come from any thread, and the join makes sure it is recorded before Alarms() is
    // read.
    std::thread([] { SoundAlarm(AlarmKind::Note); }).join();
    SoundTone(1380, 250);
    EXPECT_EQ(LaunchEditor("TASK.RPT"), 0);

    const std::vector<BoxRequest> boxes = script.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "QEL Warning");
    EXPECT_EQ(boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(boxes[0].buttons, BoxButtons::YesNo);
    // This field counts from one, unlike the style word: the digit 1 in 0x0104 becomes button 2,
    // which is No.
    EXPECT_EQ(boxes[0].defaultButton, 2);
    EXPECT_EQ(boxes[1].title, "QEL Error");
    EXPECT_EQ(boxes[1].icon, BoxIcon::Error);
    ASSERT_EQ(script.FileDialogs().size(), 2u);
    EXPECT_TRUE(script.FileDialogs()[1].save);
    EXPECT_EQ(script.FontDialogTitles(), std::vector<std::string>{"Font"});
    EXPECT_EQ(script.Alarms(), std::vector<AlarmKind>{AlarmKind::Note});
    EXPECT_EQ(script.ToneCount(), 1);
    EXPECT_EQ(script.EditedFiles(), std::vector<std::string>{"TASK.RPT"});
}

TEST(Editor, CommandLineFromTheEnvironment) {
    const auto all = [](const std::string&) { return true; };
    // Accepts xdg-open as well, so the row using it proves that a terminal is preferred to
    // xdg-open. It rejects nano, yet nano still ends up in the command.
    const auto onlyXterm = [](const std::string& p) { return p == "xterm" || p == "xdg-open"; };
    const auto nothing = [](const std::string&) { return false; };
    const auto onlyOpen = [](const std::string& p) { return p == "xdg-open"; };
    struct Case {
        const char* visual;
        const char* editor;
        std::function<bool(const std::string&)> onPath;
        int rc;
        std::vector<std::string> command;   // program first
    };
    // A non-blank visual wins and runs directly. Otherwise the editor runs inside a terminal,
    // x-terminal-emulator before xterm, and xdg-open takes the file when there is no editor or no
    // terminal. The file name holds a blank, a semicolon and a star, and must stay one unsplit
    // argument.
    const std::vector<Case> cases = {
        {"gedit --new-window", "vi", all, 0, {"gedit", "--new-window", "/r/-x; rm *.RPT"}},
        {"\"my editor\" -w", "", all, 0, {"my editor", "-w", "/r/-x; rm *.RPT"}},
        {"  ", "vim -R", all, 0, {"x-terminal-emulator", "-e", "vim", "-R", "/r/-x; rm *.RPT"}},
        {"", "nano", onlyXterm, 0, {"xterm", "-e", "nano", "/r/-x; rm *.RPT"}},
        {"", "nano", onlyOpen, 0, {"xdg-open", "/r/-x; rm *.RPT"}},
        {"", "", all, 0, {"xdg-open", "/r/-x; rm *.RPT"}},
        {"", "", nothing, kEditorNoProgram, {}},
    };
    for (const Case& c : cases) {
        EditorCommand command;
        EXPECT_EQ(BuildEditorCommand(c.visual, c.editor, c.onPath, "/r/-x; rm *.RPT", &command), c.rc)
            << c.visual << "|" << c.editor;
        if (c.rc != 0) {
            continue;
        }
        std::vector<std::string> got{command.program};
        got.insert(got.end(), command.arguments.begin(), command.arguments.end());
        EXPECT_EQ(got, c.command) << c.visual << "|" << c.editor;
    }
    // A relative name becomes absolute, so it can never read as an option.
    EditorCommand command;
    ASSERT_EQ(BuildEditorCommand("ed", "", all, "-TASK.RPT", &command), 0);
    ASSERT_EQ(command.arguments.size(), 1u);
    EXPECT_EQ(command.arguments[0].front(), '/');
    // The leading directory depends on where the test runs, so only the last 10 characters are
    // compared: the slash, the dash and the eight of TASK.RPT.
    EXPECT_EQ(command.arguments[0].substr(command.arguments[0].size() - 10), "/-TASK.RPT");
}

TEST(FontRecord, StoredBytesRoundTripAndDamageIsRefused) {
    const FontRecord chosen = MakeFontRecord("DejaVu Sans Mono", 105, 700, true);
    uint8_t bytes[168];
    FontRecordToBytes(chosen, bytes);
    FontRecord read{};
    ASSERT_EQ(FontRecordFromBytes(bytes, &read), 0);
    // A byte comparison also covers what follows the name's terminator, so those bytes must
    // survive the round trip too.
    EXPECT_EQ(std::memcmp(&read, &chosen, sizeof read), 0);
    const QFont font = QFontFromRecord(read);
    EXPECT_EQ(font.family(), "DejaVu Sans Mono");
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 10.5);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(FontRecordFromQFont(font).pointSizeTenths, 105);

    uint8_t zero[168] = {};
    EXPECT_EQ(FontRecordFromBytes(zero, &read), 0);
    EXPECT_EQ(read.flags, 0u);

    uint8_t unterminated[168];
    FontRecordToBytes(chosen, unterminated);
    // The name occupies 128 bytes from offset 4. Filling all of them leaves no terminator, and the
    // record must be refused rather than read past its name.
    std::memset(unterminated + 4, 'A', 128);
    EXPECT_EQ(FontRecordFromBytes(unterminated, &read), -1);
    EXPECT_EQ(read.flags, 0u);

    uint8_t huge[168];
    FontRecord bad = chosen;
    bad.pointSizeTenths = -5;
    FontRecordToBytes(bad, huge);
    EXPECT_EQ(FontRecordFromBytes(huge, &read), -1);

    const std::string longName(300, 'n');
    // 300 letters are cut to 127, leaving the last of the 128 bytes for the terminator.
    EXPECT_EQ(std::strlen(MakeFontRecord(longName, 100, 400, false).familyName), 127u);
}
