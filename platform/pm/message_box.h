// Message boxes without Qt: a box is a request (title, text, buttons, default button, icon)
// answered with the button pressed. Without a display nobody can answer, so a box then
// writes its title and text as one line to standard error and answers its default button at
// once. Tests put a double in place of the real boxes (platform/pm/pm_services.h).
#pragma once
#include <string>

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxIcon { None, Information, Question, Warning, Error };

// The answers: the button pressed.
constexpr int kBoxOk = 1;
constexpr int kBoxCancel = 2;
constexpr int kBoxYes = 6;
constexpr int kBoxNo = 7;
constexpr int kBoxNotShown = -1;   // asked from a thread that cannot show windows

struct BoxRequest {
    std::string title;
    std::string text;
    BoxButtons buttons = BoxButtons::Ok;
    int defaultButton = 1;          // 1 to 3: the first, second or third of the buttons
    BoxIcon icon = BoxIcon::None;
};

// Shows the box and returns the button pressed. Main thread; from another thread nothing is
// shown, the line goes to standard error and kBoxNotShown is returned (such a thread posts
// UM_SHOW_MESSAGE, or runs the box with RunOnWindowThread). Before the application exists
// the box is a line on standard error and answers its default button.
int ShowBox(const BoxRequest& request);

// The request for a box of the system's style word: its low four bits choose the buttons (0 OK,
// 1 OK and Cancel, 3 Yes, No and Cancel, 4 Yes and No; others OK), the next four the icon
// (0x10 the question icon), 0x100 makes the second button the default and 0x200 the third.
BoxRequest BoxRequestFromStyle(std::string title, std::string text, int style, BoxIcon icon);

constexpr int kBoxStyleIconMask = 0x00F0;
constexpr int kBoxStyleQuestionIcon = 0x0010;

// The system's warning or error box: "QEL Warning" with the warning icon, or "QEL Error" with
// the error icon (the question icon when the style word asks for it), with the buttons of the
// style word. Returns the button pressed.
int ShowWarningOrErrorBox(bool isError, const char* text, int style);

// The answer a box gives without a user: its default button.
int DefaultBoxAnswer(const BoxRequest& request);

// The one line that stands for a box on standard error: "<title>: <text>", line breaks of the
// text turned into blanks.
std::string BoxLine(const std::string& title, const std::string& text);
