// The Add Log Comment dialog: the comment field and its Add, Add/Quit and Cancel buttons.
#include "ui/dialogs/log_comment_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/log/log.h"
#include "ui/controls/dialog_controls.h"
#include "platform/pm/help.h"

// Turns text typed by the user into log lines. Both add buttons go through LogComment, which reads
// the field, has LogCommentLine prefix and cut it, and writes the result. The longest line is 2 +
// 113 = 115 characters, and an empty field still gives a line holding just the prefix.
std::string LogCommentLine(std::string_view comment) {
    // The cut counts characters, not bytes, so a comment never ends inside a character.
    const QString characters = QString::fromUtf8(comment.data(), static_cast<qsizetype>(comment.size()));
    return "* " + characters.left(kLogCommentLength).toStdString();
}

LogCommentDlgProc::LogCommentDlgProc(QWidget* parent) : QelDialog(parent) {
    setWindowTitle(QStringLiteral("QEL for OS/2 - Add Log Comment"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddDialogLabel(*this, kPrompt, "Enter the text that you want to be in the log:"));
    auto* comment = new QLineEdit(this);
    comment->setMinimumWidth(QFontMetrics(comment->font()).horizontalAdvance(QString(60, 'x')));
    RegisterControl(kComment, comment);
    layout->addWidget(comment);
    auto* buttons = new QHBoxLayout;
    AddDialogButton(*this, buttons, kAdd, "~Add")->setDefault(true);
    AddDialogButton(*this, buttons, kAddQuit, "Add/Quit");
    AddDialogButton(*this, buttons, kCancel, "Ca~ncel");
    AddDialogButton(*this, buttons, kHelp, "~Help");
    layout->addLayout(buttons);
    SetHelpPanel(kHelpPanel);
    // Needs the comment field and buttons registered above, since it reaches them by id.
    InitDialog();
}

void LogCommentDlgProc::InitDialog() {
    adjustSize();
    CenterOnScreen();
    SetDialogAccelerators();
    // The field stops at the same length that LogCommentLine cuts to, so what the user sees typed
    // is what gets logged.
    SetTextLimit(kComment, kLogCommentLength);
    FocusControl(kComment);
}

void LogCommentDlgProc::LogComment() {
    WriteLogLine(LogCommentLine(ControlText(kComment)).c_str());
}

void LogCommentDlgProc::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND) {
        return;
    }
    switch (id) {
    case kAdd:
        LogComment();
        // Add leaves the dialog open with an empty, focused field, ready for the next comment.
        SetControlText(kComment, "");
        FocusControl(kComment);
        break;
    case kAddQuit:
        LogComment();
        // Ends with the same id as Cancel; the comment has already been written by then.
        DismissDialog(kCancel);
        break;
    case kCancel: DismissDialog(kCancel); break;
    case kHelp: DisplayHelpPanel(kHelpPanel); break;
    default: break;
    }
}

void RunLogCommentDialog(QWidget* owner) {
    LogCommentDlgProc dialog(owner);
    dialog.RunModal();
}
