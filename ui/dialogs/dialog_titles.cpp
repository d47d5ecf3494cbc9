// Mode texts, titles with a record name, Window List entries and the program's icon.
#include "ui/dialogs/dialog_titles.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "platform/pm/control_window.h"
#include "resources/string_table.h"
#include "ui/main/main_window_lookup.h"

namespace {

// Titles are composed as plain strings first and put on widgets afterwards: SetDialogMode uses
// TitleForDialogMode, and SetTitleWithName uses TitleWithName. Titles composed here pass through
// Cut, which limits them to kTitleMax bytes. Null windows and buttons are skipped.
constexpr size_t kTitleMax = 255;

std::string Cut(std::string text) {
    if (text.size() > kTitleMax) {
        text.resize(kTitleMax);
    }
    return text;
}

}  // namespace

std::string TitleForDialogMode(const std::string& title, int mode) {
    if (mode != DIALOG_MODE_ADD && mode != DIALOG_MODE_EDIT) {
        return title;
    }
    const std::string& suffix = QelString(mode == DIALOG_MODE_ADD ? 14030 : 14031);
    // "Define Events (Add)" has its bracket at 14, so the first 14 characters, blank included, are
    // kept and the new suffix follows without another blank. Switching modes repeatedly therefore
    // does not pile up suffixes.
    const size_t open = title.find('(');
    if (open == std::string::npos) {
        return Cut(title + " " + suffix);
    }
    return Cut(title.substr(0, open) + suffix);
}

void SetDialogMode(int mode, QWidget* titleWindow, QAbstractButton* modeButton, QAbstractButton* actionButton) {
    if (mode != DIALOG_MODE_ADD && mode != DIALOG_MODE_EDIT) {
        return;
    }
    if (titleWindow != nullptr) {
        const std::string title = Cut(titleWindow->windowTitle().toStdString());
        titleWindow->setWindowTitle(QString::fromStdString(TitleForDialogMode(title, mode)));
    }
    const bool add = mode == DIALOG_MODE_ADD;
    if (modeButton != nullptr) {
        modeButton->setText(QtMnemonicText(QelString(add ? 14029 : 14028)));
    }
    if (actionButton != nullptr) {
        actionButton->setText(QtMnemonicText(QelString(add ? 14026 : 14018)));
    }
}

std::string TitleWithName(int stringId, const char* separator, const char* name, const char* note) {
    std::string title = QelString(stringId);
    // The blanks come with the separator: "-" and "X" give " - X" after the string, while a null
    // separator joins the name directly to it.
    if (separator != nullptr) {
        title += std::string(" ") + separator + " ";
    }
    if (name != nullptr) {
        title += name;
    }
    if (note != nullptr) {
        title += std::string(" (") + note + ")";
    }
    return Cut(title);
}

void SetTitleWithName(QWidget* window, int stringId, const char* separator, const char* name, const char* note) {
    if (window != nullptr) {
        window->setWindowTitle(QString::fromStdString(TitleWithName(stringId, separator, name, note)));
    }
}

void AddSwitchListEntry(char letter, const char* title) {
    if (title == nullptr) {
        return;
    }
    const bool notebook = letter == 'C' || letter == 'T' || letter == 'Q';
    QWidget* window = notebook ? OpenNotebookFrame(letter) : MainWindowWidget();
    if (window == nullptr) {
        return;
    }
    window->setWindowTitle(QString::fromUtf8(title));
}

QIcon ProgramIcon() {
    // The icon is built on the first call because a QPixmap needs the application object to exist;
    // later calls return copies that share its data.
    static const QIcon icon(QPixmap(QStringLiteral(":/qel/qel_icon.xpm")));
    return icon;
}
