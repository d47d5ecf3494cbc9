// The help viewer window: the title and text of one help panel, chosen by number.
#pragma once
#include <QWidget>

class QKeyEvent;
class QLabel;
class QTextBrowser;

class HelpViewer : public QWidget {
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the panel; a number without a panel shows a "no help" text. Returns 0, or
    // kHelpPanelMissing (platform/pm/help.h).
    int ShowPanel(int panel);
    // Shows the help index (Panel() is then kHelpIndexShown).
    void ShowIndex();
    int Panel() const { return panel_; }
    QString Title() const;
    QString Text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int panel_ = -1;
    QLabel* title_;
    QTextBrowser* text_;
};
