// The help viewer and the one instance of it that DisplayHelpPanel shows.
#include "platform/pm/help_viewer.h"

#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/pm/help.h"
#include "platform/pm/user_message.h"
#include "resources/help_panels.h"

HelpViewer::HelpViewer(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), text_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("QEL Help"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(text_);
    resize(480, 360);
}

int HelpViewer::ShowPanel(int panel) {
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
QPointer<HelpViewer> gViewer;
}  // namespace

int DisplayHelpPanel(int panel) {
    if (!IsWindowThread()) {
        return kHelpNotShown;
    }
    if (gViewer == nullptr) {
        gViewer = new HelpViewer;
        gViewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    const int rc = gViewer->ShowPanel(panel);
    gViewer->show();
    gViewer->raise();
    return rc;
}

int DisplayedHelpPanel() {
    return gViewer != nullptr ? gViewer->Panel() : -1;
}

void CloseHelpViewer() {
    delete gViewer.data();
}
