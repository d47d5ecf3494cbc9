// The help viewer and the one instance of it that DisplayHelpPanel shows.
#include "platform/pm/help_viewer.h"

#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pm/help.h"
#include "platform/pm/user_message.h"
#include "resources/help_panels.h"

// Shows either one help panel or an index of links in the same title and text widgets. A chosen
// index link comes back through ShowPanel, so both ways of opening a panel end alike. The free
// functions share one viewer, made on demand and forgotten when its window is deleted, and those
// that show it check the thread first.
HelpViewer::HelpViewer(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), text_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("QEL Help"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(text_);
    // The links of the help index open their panels here.
    text_->setOpenLinks(false);
    QObject::connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        bool ok = false;
        // For "panel:12" the scheme is "panel" and the path "12"; a path that is no number clears
        // ok and the link is ignored.
        const int panel = link.path().toInt(&ok);
        if (link.scheme() == QLatin1String("panel") && ok) ShowPanel(panel);
    });
    resize(480, 360);
}

void HelpViewer::ShowIndex() {
    panel_ = kHelpIndexShown;
    title_->setText(QStringLiteral("Help Index"));
    std::vector<std::pair<QString, int>> entries;
    for (const auto& [number, panel] : AllHelpPanels()) {
        entries.emplace_back(QString::fromStdString(panel.title), number);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    QString html;
    for (const auto& [title, number] : entries) {
        // The title goes in last, so a percent sign in it is not taken for a placeholder, and
        // escaped, so "<" shows as text.
        html += QStringLiteral("<a href=\"panel:%1\">%2</a><br>").arg(number).arg(title.toHtmlEscaped());
    }
    text_->setHtml(html);
}

int HelpViewer::ShowPanel(int panel) {
    // Set before the lookup, so Panel() gives the requested number even when no such panel exists.
    panel_ = panel;
    const HelpPanel* found = FindHelpPanel(panel);
    if (found == nullptr) {
        title_->setText(QStringLiteral("No help"));
        text_->setPlainText(QStringLiteral("No help is available for this item (help panel %1).").arg(panel));
        return kHelpPanelMissing;
    }
    title_->setText(QString::fromStdString(found->title));
    text_->setPlainText(QString::fromStdString(found->text));
    return 0;
}

QString HelpViewer::Title() const { return title_->text(); }

QString HelpViewer::Text() const { return text_->toPlainText(); }

namespace {
// Becomes null by itself when the viewer is deleted, so the next request builds a new one.
QPointer<HelpViewer> gViewer;

// The one viewer, made when it is first needed.
HelpViewer* Viewer() {
    if (gViewer == nullptr) {
        gViewer = new HelpViewer;
        gViewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    return gViewer.data();
}
}  // namespace

int DisplayHelpPanel(int panel) {
    // Must come before Viewer(), which may create a widget, and widgets belong to the GUI thread.
    if (!IsWindowThread()) {
        return kHelpNotShown;
    }
    // The window is shown whatever the result, so that the user sees the "No help" text too.
    const int rc = Viewer()->ShowPanel(panel);
    gViewer->show();
    gViewer->raise();
    return rc;
}

void DisplayHelpIndex() {
    if (!IsWindowThread()) {
        return;
    }
    Viewer()->ShowIndex();
    gViewer->show();
    gViewer->raise();
}

int DisplayedHelpPanel() {
    return gViewer != nullptr ? gViewer->Panel() : -1;
}

void CloseHelpViewer() {
    // Does nothing without a viewer, so calling it again is harmless.
    delete gViewer.data();
}
