// The real dialogs, boxes, alarm and editor over Qt Widgets, and the switch that lets tests
// put their own in place. Windows appear only on the main thread and only with a display;
// otherwise each answers at once the way nobody's answer would.
#include "platform/pm/pm_services.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>

#include "platform/pm/editor.h"
#include "platform/pm/font_qt.h"
#include "platform/pm/user_message.h"

namespace {

// Routes each request for a box, dialog, sound or editor through one pointer that is looked up at
// the moment of the call, so a test can swap the services between two calls. The free functions at
// the end only forward; the Qt class does the work and keeps no state of its own. Its box and
// dialog methods first settle whether a window may open, telling a wrong thread (a "not shown"
// code) apart from a missing display (the default answer or a cancel), and leave a line on
// standard error when none opens. Results come back as plain numbers, and text crosses into Qt as
// UTF-8.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The finished line is passed through %s and not as the format, so a percent sign in a message
// prints as it stands.
void WriteLine(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s\n", BoxLine(title, text).c_str());
    std::fflush(stderr);
}

// Turns an answer number into the button to preselect. Anything but cancel, yes and no becomes OK.
QMessageBox::StandardButton ButtonOf(int answer) {
    switch (answer) {
    case kBoxCancel: return QMessageBox::Cancel;
    case kBoxYes: return QMessageBox::Yes;
    case kBoxNo: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

// The way back from ButtonOf, taking an int because QMessageBox::exec returns one. ShowBox offers
// just four kinds of button, so what reaches the default there is OK.
int AnswerOf(int button) {
    switch (button) {
    case QMessageBox::Cancel: return kBoxCancel;
    case QMessageBox::Yes: return kBoxYes;
    case QMessageBox::No: return kBoxNo;
    default: return kBoxOk;
    }
}

class QtPmServices : public PmServices {
public:
    int ShowBox(const BoxRequest& request) override {
        // This test has to come first: IsWindowThread is false without an application too, and the
        // caller would then get kBoxNotShown instead of the default answer.
        if (QCoreApplication::instance() == nullptr) {
            // Before the application exists (a second instance ending at once) or in a
            // program without windows: nobody can answer.
            WriteLine(request.title, request.text);
            return DefaultBoxAnswer(request);
        }
        // A separate code, not the default answer, lets a worker thread tell that nobody was
        // asked.
        if (!IsWindowThread()) {
            WriteLine(request.title, request.text);
            return kBoxNotShown;
        }
        // Running the box here would wait for a button that nobody can see or press.
        if (!HasDisplay()) {
            WriteLine(request.title, request.text);
            return DefaultBoxAnswer(request);
        }
        QMessageBox box;
        box.setWindowTitle(Utf8(request.title));
        box.setText(Utf8(request.text));
        switch (request.icon) {
        case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
        case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
        case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
        }
        switch (request.buttons) {
        case BoxButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case BoxButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case BoxButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case BoxButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // Serves twice: as the button Enter presses, and as the answer when the box ends without a
        // button.
        const int fallback = DefaultBoxAnswer(request);
        box.setDefaultButton(ButtonOf(fallback));
        // Esc and the window's close button answer Cancel where there is one, else No, so
        // that leaving a question never says yes.
        const bool hasCancel = request.buttons == BoxButtons::OkCancel || request.buttons == BoxButtons::YesNoCancel;
        const bool hasNo = request.buttons == BoxButtons::YesNo || request.buttons == BoxButtons::YesNoCancel;
        // With YesNo, hasCancel is false and hasNo true, so Esc means No. A box with OK alone has
        // neither, and Esc there counts as OK.
        box.setEscapeButton(hasCancel ? QMessageBox::Cancel : hasNo ? QMessageBox::No : QMessageBox::Ok);
        const int pressed = box.exec();
        // NoButton is 0 and would pass through AnswerOf as OK, so it is caught before the
        // translation.
        if (pressed == QMessageBox::NoButton || pressed < 0) {
            return fallback;
        }
        return AnswerOf(pressed);
    }

    // Writes *chosen only when it returns kDialogOk. Without an application the thread test
    // already fails, so the result is then kDialogNotShown, unlike ShowBox, which gives its
    // default answer.
    int ShowFileDialog(const FileDialogRequest& request, std::string* chosen) override {
        if (!IsWindowThread()) {
            WriteLine(request.title, "file dialog not shown on this thread");
            return kDialogNotShown;
        }
        if (!HasDisplay()) {
            WriteLine(request.title, "no display to choose a file: cancelled");
            return kDialogCancel;
        }
        QFileDialog dialog;
        dialog.setWindowTitle(Utf8(request.title));
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // An open dialog takes a name that does not exist yet, too (a new log file).
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.okText.empty()) {
            dialog.setLabelText(QFileDialog::Accept, Utf8(request.okText));
        }
        const QString initial = Utf8(request.initialName);
        const bool initialIsPattern = initial.contains(QLatin1Char('*')) || initial.contains(QLatin1Char('?'));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // A filter in the request wins over a pattern in the starting name. Without one, "*.log"
        // as initialName also becomes the filter, while "qel.log" sets none.
        if (!request.filter.empty()) {
            dialog.setNameFilter(Utf8(request.filter));
        } else if (initialIsPattern) {
            dialog.setNameFilter(initial);
        }
        // Names from the system's other world come in any case: "*.LOG" lists a.log too.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        // The name field starts with the starting name, a pattern as well.
        if (!initial.isEmpty()) {
            dialog.selectFile(initial);
        }
        // An accepted dialog with nothing selected counts as cancelled, which also guarantees that
        // first() below has an element.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return kDialogCancel;
        }
        *chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
        return kDialogOk;
    }

    // *font goes in as the starting choice and comes out as the picked one; it is left alone
    // unless kDialogOk is returned.
    int ShowFontDialog(const std::string& title, FontRecord* font) override {
        if (!IsWindowThread()) {
            WriteLine(title, "font dialog not shown on this thread");
            return kDialogNotShown;
        }
        if (!HasDisplay()) {
            WriteLine(title, "no display to choose a font: cancelled");
            return kDialogCancel;
        }
        bool ok = false;
        // A record with flags 0 is taken as holding no font, and the dialog then starts from the
        // application's font.
        const QFont start = font->flags != 0 ? QFontFromRecord(*font) : QApplication::font();
        const QFont picked = QFontDialog::getFont(&ok, start, nullptr, Utf8(title));
        // On a cancel getFont still returns a font, the starting one, so only ok tells a choice
        // from a cancel.
        if (!ok) {
            return kDialogCancel;
        }
        *font = FontRecordFromQFont(picked);
        return kDialogOk;
    }

    // Both sounds end in the same system beep; the kind, pitch and length have no effect here.
    void SoundAlarm(AlarmKind) override { Beep(); }
    void SoundTone(int, int) override { Beep(); }

    // Returns 0 once the editor is started, BuildEditorCommand's own code when no command could be
    // made, or one of the two editor codes used here.
    int LaunchEditor(const std::string& file) override {
        if (!HasDisplay()) {
            WriteLine("QEL", "no display for an editor: " + file);
            return kEditorNoDisplay;
        }
        EditorCommand command;
        // An unset variable arrives as an empty string. The lambda answers whether a program can
        // be found, since findExecutable returns an empty path when it finds none.
        const int rc = BuildEditorCommand(
            qEnvironmentVariable("VISUAL").toStdString(), qEnvironmentVariable("EDITOR").toStdString(),
            [](const std::string& program) {
                return !QStandardPaths::findExecutable(Utf8(program)).isEmpty();
            },
            file, &command);
        if (rc != 0) {
            return rc;
        }
        // The arguments stay a list and pass through no shell, so a file name with spaces remains
        // one argument.
        QStringList arguments;
        for (const std::string& argument : command.arguments) {
            arguments << Utf8(argument);
        }
        // The editor is a detached process that outlives this one; success says that it started,
        // not that the user has finished with the file.
        return QProcess::startDetached(Utf8(command.program), arguments) ? 0 : kEditorNotStarted;
    }

private:
    // Silent without a QApplication: the cast gives null both for no application and for a plain
    // QCoreApplication.
    static void Beep() {
        QCoreApplication* app = QCoreApplication::instance();
        if (qobject_cast<QApplication*>(app) == nullptr) {
            return;
        }
        // The beep belongs to the main thread; worker threads ask for it there.
        QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::AutoConnection);
    }
};

QtPmServices gQtServices;
// Atomic because worker threads look the services up while a test may be setting them.
std::atomic<PmServices*> gTestServices{nullptr};

}  // namespace

// The pointer is loaded once into a local, so the test for null and the use see the same value
// even if it is swapped in between.
PmServices& CurrentPmServices() {
    PmServices* test = gTestServices.load();
    return test != nullptr ? *test : gQtServices;
}

// Takes no ownership and remembers no earlier object: the last one set is in force.
void SetPmServicesForTesting(PmServices* services) {
    gTestServices.store(services);
}

bool HasDisplay() {
    // A QCoreApplication without the GUI part fails this cast as well, so console programs have no
    // display even on a desktop.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int ShowBox(const BoxRequest& request) { return CurrentPmServices().ShowBox(request); }

// A question icon in the style wins over isError, which otherwise picks error or warning. With
// isError true and kBoxStyleQuestionIcon the title is still "QEL Error" but the icon is the
// question mark. Null text shows as an empty message.
int ShowWarningOrErrorBox(bool isError, const char* text, int style) {
    const BoxIcon icon = (style & kBoxStyleIconMask) == kBoxStyleQuestionIcon ? BoxIcon::Question
                         : isError                                          ? BoxIcon::Error
                                                                            : BoxIcon::Warning;
    return ShowBox(BoxRequestFromStyle(isError ? "QEL Error" : "QEL Warning", text != nullptr ? text : "", style, icon));
}

int ShowFileDialog(const FileDialogRequest& request, std::string* chosen) {
    return CurrentPmServices().ShowFileDialog(request, chosen);
}

int ShowFontDialog(const std::string& title, FontRecord* font) {
    return CurrentPmServices().ShowFontDialog(title, font);
}

void SoundAlarm(AlarmKind kind) { CurrentPmServices().SoundAlarm(kind); }

void SoundTone(int hertz, int milliseconds) { CurrentPmServices().SoundTone(hertz, milliseconds); }

int LaunchEditor(const std::string& file) { return CurrentPmServices().LaunchEditor(file); }
