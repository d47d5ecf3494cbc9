// The Add Log Comment dialog (301, File, Log Comment...): writes a line of the user's text,
// "* " and the comment, into the log.
#pragma once
#include <string>
#include <string_view>

#include "platform/pm/qel_dialog.h"

class QWidget;

// The characters of a comment that reach the log: the entry takes no more than these.
constexpr int kLogCommentLength = 113;

// The log line of a comment: "* " and its first kLogCommentLength characters.
std::string LogCommentLine(std::string_view comment);

class LogCommentDlgProc : public QelDialog {
public:
    static constexpr int kPrompt = 835;
    static constexpr int kComment = 359;
    static constexpr int kAdd = 555;
    static constexpr int kAddQuit = 557;
    static constexpr int kCancel = 551;
    static constexpr int kHelp = 552;
    static constexpr int kHelpPanel = 1179;

    explicit LogCommentDlgProc(QWidget* parent = nullptr);

protected:
    void ControlNotified(int id, int code) override;

private:
    void InitDialog();
    void LogComment();
};

// Opens the dialog modally over owner until it ends with 551.
void RunLogCommentDialog(QWidget* owner);
