// The notebook control over Qt's tab widget (tabs on the right, a status line below), the
// notebook frame and client, the page base with its loading flag and keyboard ring, and the
// builder functions that make a notebook from its page table.
#include "ui/notebooks/notebook.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

#include "include/fixed_text.h"
#include "platform/pm/dialog_units.h"
#include "ui/dialogs/dialog_titles.h"

namespace {

// Builds a tabbed notebook from a table of page entries and creates a page's dialog when that page
// is first turned to. CreateNotebook inserts an empty Qt page for each entry and then turns to the
// first. A turn goes through CurrentChanged to the client's NotebookPageSelected, which by default
// calls ShowNotebookPage. Table entries and Qt pages refer to each other by page id and stored
// pointers, so the table must outlive the notebook. For record notebooks the client sends
// UM_STORE_PAGE and UM_INIT to carry the record between pages, and pages post their edits and turn
// requests back.
const char* const kPageIdProperty = "qelPageId";

// A tab bar on the right whose tabs all have the size the builder sets and show their text
// horizontally: each tab is as wide as the widest text and as tall as one line of it.
class NotebookTabBar : public QTabBar {
public:
    // Empty until SetMajorTabDimensions sets it; until then the style's own tab size applies.
    QSize majorTab;   // width along the text, height across it

protected:
    QSize tabSizeHint(int index) const override {
        if (majorTab.isEmpty()) {
            return QTabBar::tabSizeHint(index);
        }
        // The style's padding around a label, so that no text is clipped.
        const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, this);
        const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, this);
        int widest = majorTab.width();
        // The texts are measured again in the tab bar's font, because the builder measured them in
        // the notebook's font. TextShowMnemonic keeps the mnemonic mark out of the width.
        for (int i = 0; i < count(); ++i) {
            widest = std::max(widest, fontMetrics().size(Qt::TextShowMnemonic, tabText(i)).width());
        }
        const int lineHeight = std::max(majorTab.height(), fontMetrics().height());
        // With majorTab 100 by 18, a widest text of 112, a font height of 16 and paddings of 24
        // and 8, each tab is 136 by 22.
        return QSize(widest + hspace, lineHeight + vspace / 2);
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // The tab shapes as the style draws them on the right, their labels as on a tab bar on
    // top, so that the text reads horizontally.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        const int current = currentIndex();
        for (int pass = 0; pass < 2; ++pass) {
            // The current tab is drawn last, over its neighbours.
            for (int i = 0; i < count(); ++i) {
                // Pass 0 draws all tabs but the current one and pass 1 draws that one: with tab 2
                // of 0 to 3 current, the order is 0, 1, 3, 2.
                if ((i == current) != (pass == 1)) continue;
                QStyleOptionTab option;
                initStyleOption(&option, i);
                painter.drawControl(QStyle::CE_TabBarTabShape, option);
                QStyleOptionTab label = option;
                label.shape = QTabBar::RoundedNorth;
                painter.drawControl(QStyle::CE_TabBarTabLabel, label);
            }
        }
    }
};

class NotebookTabs : public QTabWidget {
public:
    explicit NotebookTabs(QWidget* parent) : QTabWidget(parent), bar_(new NotebookTabBar) {
        // Qt wants a replacement bar set before the first tab is added. The tab widget owns it
        // from here on.
        setTabBar(bar_);
        setTabPosition(QTabWidget::East);
        // Every tab is shown: the notebook is at least as tall as all its tabs together.
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        setFocusPolicy(Qt::TabFocus);
    }
    NotebookTabBar* Bar() const { return bar_; }

private:
    NotebookTabBar* bar_;
};

// Maps a dialog id to its width and height in dialog units. The map lives as long as the program,
// so the sizes outlast the notebook that declared them.
std::map<uint32_t, std::pair<int32_t, int32_t>>& DialogTemplateSizes() {
    static std::map<uint32_t, std::pair<int32_t, int32_t>> sizes;
    return sizes;
}

// Suspends painting of a window while a page turn changes it, and repaints it once after.
class UpdatesSuspended {
public:
    explicit UpdatesSuspended(QWidget* window) : window_(window), wasEnabled_(window->updatesEnabled()) {
        window_->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() {
        // Restores the earlier state instead of simply enabling. Guards nest when a skipped page
        // turns on to another one, and painting must stay off until the outermost guard ends.
        window_->setUpdatesEnabled(wasEnabled_);
        window_->update();
    }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* window_;
    bool wasEnabled_;
};

// Removes each '~', so that a width is measured over the characters that are shown: "~Dates"
// counts as "Dates".
QString WithoutMnemonicMark(std::string_view text) {
    QString shown = Utf8ToQString(text);
    shown.remove(QLatin1Char('~'));
    return shown;
}

}  // namespace

// ---- Notebook --------------------------------------------------------------------------------

Notebook::Notebook(NotebookWindow* client, int id)
    : QWidget(client), client_(client), id_(id), tabs_(new NotebookTabs(this)), statusLine_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tabs_, 1);
    statusLine_->setAlignment(Qt::AlignCenter);
    layout->addWidget(statusLine_);
    // Connected before any page exists, so the signal also comes while pages are being inserted;
    // inserting_ filters those out.
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { CurrentChanged(index); });
    // The client knows the notebook from here on, even when CreateNotebook later gives up and
    // returns nullptr.
    client->notebook_ = this;
    hide();   // shown when the client is sized
}

Notebook::~Notebook() {
    for (int i = 0; i < tabs_->count(); ++i) {
        // The page windows are destroyed with the notebook while the table lives on. A pointer
        // left in an entry would make ShowNotebookPage take a destroyed page for a loaded one.
        if (NotebookPageDef* entry = PageData(IdAt(i)); entry != nullptr) {
            entry->pageWindow = nullptr;
        }
    }
    if (client_->notebook_ == this) {
        client_->notebook_ = nullptr;
    }
}

int Notebook::InsertPage(uint32_t style, uint32_t* pageId) {
    (void)style;   // every page has a major tab; minor pages have no tab of their own in Qt
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page background is the field background of the system colours.
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    // Ids are independent of tab positions. 0 must not be given out, because it stands for "no
    // page" in IdAt and its callers.
    const uint32_t id = nextPageId_++;
    page->setProperty(kPageIdProperty, id);
    // Qt makes the first page added the current one and signals it at once. The page has no table
    // entry yet, so the turn is held back until CreateNotebook asks for it.
    inserting_ = true;
    const int index = tabs_->addTab(page, QString());
    inserting_ = false;
    if (index < 0) {
        return kPageNotInserted;
    }
    *pageId = id;
    return 0;
}

int Notebook::IndexOf(uint32_t pageId) const {
    for (int i = 0; i < tabs_->count(); ++i) {
        if (IdAt(i) == pageId) {
            return i;
        }
    }
    return -1;
}

// Returns 0 for an index outside the tabs. NextPageId depends on this when it asks for the
// position after the last page.
uint32_t Notebook::IdAt(int index) const {
    const QWidget* page = tabs_->widget(index);
    return page == nullptr ? 0 : page->property(kPageIdProperty).toUInt();
}

int Notebook::SetPageData(uint32_t pageId, NotebookPageDef* entry) {
    const int index = IndexOf(pageId);
    if (index < 0) {
        return kNoSuchPage;
    }
    // Just the address is kept, as an integer property. The entry must stay where it is as long as
    // the page exists.
    tabs_->widget(index)->setProperty("qelPageData", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(entry)));
    return 0;
}

NotebookPageDef* Notebook::PageData(uint32_t pageId) const {
    const int index = IndexOf(pageId);
    if (index < 0) {
        return nullptr;
    }
    // A page without data has no such property, which reads as 0 and so gives nullptr.
    return reinterpret_cast<NotebookPageDef*>(tabs_->widget(index)->property("qelPageData").value<quintptr>());
}

int Notebook::SetStatusLineText(uint32_t pageId, std::string_view text) {
    const int index = IndexOf(pageId);
    if (index < 0) {
        return kNoSuchPage;
    }
    // The text is kept with its page, so CurrentChanged can show it on a later turn; the line
    // below the tabs changes now only for the current page.
    tabs_->widget(index)->setProperty("qelStatusText", Utf8ToQString(text));
    if (index == tabs_->currentIndex()) {
        statusLine_->setText(Utf8ToQString(text));
    }
    return 0;
}

int Notebook::SetTabText(uint32_t pageId, std::string_view text) {
    const int index = IndexOf(pageId);
    if (index < 0) {
        return kNoSuchPage;
    }
    tabs_->setTabText(index, QtMnemonicText(text));
    return 0;
}

int Notebook::SetPageWindow(uint32_t pageId, QWidget* window) {
    const int index = IndexOf(pageId);
    if (index < 0) {
        return kNoSuchPage;
    }
    QWidget* page = tabs_->widget(index);
    // A window that is replaced is taken out of the page but not deleted. Without a parent it
    // belongs to the caller again.
    if (QWidget* old = PageWindow(pageId); old != nullptr && old != window) {
        page->layout()->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
    }
    page->setProperty("qelPageWindow", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(window)));
    if (window != nullptr) {
        window->setParent(page);
        page->layout()->addWidget(window);
        window->show();
    }
    return 0;
}

QWidget* Notebook::PageWindow(uint32_t pageId) const {
    const int index = IndexOf(pageId);
    if (index < 0) {
        return nullptr;
    }
    return reinterpret_cast<QWidget*>(tabs_->widget(index)->property("qelPageWindow").value<quintptr>());
}

int Notebook::PageCount() const { return tabs_->count(); }

uint32_t Notebook::FirstPageId() const { return IdAt(0); }

uint32_t Notebook::NextPageId(uint32_t pageId) const {
    const int index = IndexOf(pageId);
    return index < 0 ? 0 : IdAt(index + 1);
}

uint32_t Notebook::PreviousPageId(uint32_t pageId) const {
    const int index = IndexOf(pageId);
    // Covers both an unknown page (-1) and the first page (0), neither of which has a predecessor.
    return index <= 0 ? 0 : IdAt(index - 1);
}

// The page last announced to the client, not Qt's current tab. The two differ while pages are
// inserted, when Qt already has a current tab but the client has not been told.
uint32_t Notebook::TopPageId() const { return announcedTop_; }

int Notebook::TurnToPage(uint32_t pageId) {
    const int index = IndexOf(pageId);
    if (index < 0) {
        return kNoSuchPage;
    }
    if (tabs_->currentIndex() == index) {
        // After the build Qt already shows the first page, so setCurrentIndex would signal
        // nothing. The turn is announced by hand, which is what loads the first page's dialog. A
        // page that was announced before is not announced again.
        if (announcedTop_ != pageId) {
            CurrentChanged(index);
        }
    } else {
        // Qt emits currentChanged inside this call, so the client has dealt with the turn by the
        // time it returns.
        tabs_->setCurrentIndex(index);
    }
    return 0;
}

void Notebook::CurrentChanged(int index) {
    if (inserting_ || index < 0) {
        return;
    }
    PageSelectedNotice notice;
    notice.notebook = this;
    notice.pageLeft = announcedTop_;
    notice.pageTurnedTo = IdAt(index);
    // Set before the client is told, because the client may turn again from within the notice. On
    // a turn from 1 to a skipped page 2, the nested notice for page 3 must name 2 as the page
    // left.
    announcedTop_ = notice.pageTurnedTo;
    statusLine_->setText(tabs_->widget(index)->property("qelStatusText").toString());
    client_->NotebookPageSelected(notice);
}

void Notebook::SetMajorTabDimensions(int width, int height) {
    auto* tabs = static_cast<NotebookTabs*>(tabs_);
    tabs->Bar()->majorTab = QSize(width, height);
    // majorTab is a plain field, so Qt has to be told that the size hints have changed.
    tabs->Bar()->updateGeometry();
    tabs_->updateGeometry();
}

QSize Notebook::MajorTabDimensions() const { return static_cast<NotebookTabs*>(tabs_)->Bar()->majorTab; }

QString Notebook::StatusLineText() const { return statusLine_->text(); }

// Gives all pages the same minimum size and returns the size of the whole notebook around it, tabs
// and status line included. The layout is activated first so that the hint is computed from the
// new minimums.
QSize Notebook::SizeForPage(QSize pageSize) {
    for (int i = 0; i < tabs_->count(); ++i) {
        tabs_->widget(i)->setMinimumSize(pageSize);
    }
    tabs_->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    return minimumSizeHint();
}

// ---- NotebookFrame ---------------------------------------------------------------------------

NotebookFrame::NotebookFrame(int frameId, const QString& title)
    : QWidget(nullptr, Qt::Window), ControlWindow(this), frameId_(frameId), menuBar_(new QMenuBar(this)),
      buttonRow_(new QWidget(this)), layout_(new QVBoxLayout(this)) {
    setWindowTitle(title);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setMenuBar(menuBar_);
    // The system menu has no text of its own: it shows as the program's icon, and its first
    // item closes the notebook as the window's close button does.
    setWindowIcon(ProgramIcon());
    systemMenu_ = menuBar_->addMenu(ProgramIcon(), QString());
    AddMenuCommand(systemMenu_, CMD_FRAME_CLOSE, "~Close", QKeySequence(Qt::ALT | Qt::Key_F4));
    // Esc and F3 close it too, as they end a dialog, from whichever control has the focus.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_F3)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] {
            // Goes through EscapeRequested, not CloseRequested, so that the page on top can keep
            // the key from closing the notebook.
            if (client_ != nullptr) client_->EscapeRequested();
        });
    }
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    layout_->addWidget(buttonRow_);
    buttonRow_->hide();
}

// The frame becomes the client's parent, and the client finds it through Frame() from then on.
// JobQueueWindow therefore posts UM_INIT to itself instead of building its notebook in its
// constructor.
void NotebookFrame::SetClient(NotebookWindow* client) {
    client_ = client;
    client->setParent(this);
    layout_->addWidget(client, 1);
}

QPushButton* NotebookFrame::AddTitleButton(int id, std::string_view text) {
    auto* button = new QPushButton(QtMnemonicText(text), buttonRow_);
    buttonRow_->layout()->addWidget(button);
    RegisterControl(id, button);
    // The row is hidden until it has its first button, so a frame without buttons gives it no
    // space.
    buttonRow_->show();
    return button;
}

void NotebookFrame::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND || client_ == nullptr) {
        return;
    }
    if (id == CMD_FRAME_CLOSE) {
        client_->CloseRequested();
    } else {
        // The menu commands added by CreateNotebook and the title buttons arrive here by their ids
        // and are the client's to carry out.
        client_->Command(id);
    }
}

// A message sent to the frame is answered by its client; the answer is 0 while there is none.
uintptr_t NotebookFrame::UserMessageReceived(const UserMessage& message) {
    uintptr_t answer = 0;
    if (client_ != nullptr) {
        SendUserMessage(client_->Handle(), message, &answer);
    }
    return answer;
}

void NotebookFrame::closeEvent(QCloseEvent* event) {
    // Ignored first, so that Qt leaves the window open. Whether and when it closes is up to the
    // client, which may have a question to ask.
    event->ignore();
    if (client_ != nullptr) {
        client_->CloseRequested();
    }
}

// ---- NotebookWindow --------------------------------------------------------------------------

NotebookWindow::NotebookWindow(NotebookPageDef* table, int pageCount, int notebookId, uint32_t changeNotice)
    : QWidget(nullptr), ControlWindow(this), table_(table), pageCount_(pageCount), notebookId_(notebookId),
      changeNotice_(changeNotice) {}

// If the notebook were left to Qt's deletion of children, it would go after this class's members,
// and ~Notebook still writes to client_->notebook_.
NotebookWindow::~NotebookWindow() {
    // The notebook and its pages go while the window is still whole.
    delete notebook_;
}

NotebookFrame* NotebookWindow::Frame() const {
    QWidget* top = window();
    // Without a parent, window() returns this widget itself, which is not a frame.
    return top == this ? nullptr : dynamic_cast<NotebookFrame*>(top);
}

NotebookPageDef* NotebookWindow::EntryOfPage(uint32_t pageId) const {
    // Id 0 means no page and must match nothing, not even an entry that has no page id yet.
    for (int i = 0; pageId != 0 && i < pageCount_; ++i) {
        if (table_[i].pageId == pageId) {
            return &table_[i];
        }
    }
    return nullptr;
}

NotebookPageDef* NotebookWindow::EntryOfDialog(uint32_t dialogId) const {
    for (int i = 0; dialogId != 0 && i < pageCount_; ++i) {
        if (table_[i].dialogId == dialogId) {
            return &table_[i];
        }
    }
    return nullptr;
}

NotebookPageDef* NotebookWindow::TopEntry() const {
    return notebook_ == nullptr ? nullptr : EntryOfPage(notebook_->TopPageId());
}

NotebookPage* NotebookWindow::TopPage() const {
    const NotebookPageDef* entry = TopEntry();
    return entry == nullptr ? nullptr : entry->pageWindow;
}

void NotebookWindow::NotebookPageSelected(const PageSelectedNotice& notice) { ShowNotebookPage(this, notice); }

void NotebookWindow::EscapeRequested() {
    NotebookPage* top = TopPage();
    // A page whose dialog could not be made has no say, and the notebook closes.
    if (top == nullptr || top->EscapeAllowsClose()) {
        CloseRequested();
    }
}

Notebook* NotebookWindow::BuildNotebook() {
    NotebookFrame* frame = Frame();
    // Creates the notebook with its first page loaded. A null result can still leave notebook_
    // set, which is why the test below and the return value look at notebook_.
    Notebook* built = CreateNotebook(this, pageCount_, table_, notebookId_, frame);
    if (frame != nullptr && notebook_ != nullptr) {
        // A frame that cannot be fitted (no page size is known) is left as it is, and the
        // notebook goes on with what was built.
        (void)FitNotebookFrameToPages(frame, table_, pageCount_, notebookId_);
    }
    return built != nullptr ? built : notebook_;
}

int NotebookWindow::TurnToPageOf(uintptr_t mp1, const uint32_t* codes, int codeCount) {
    if (notebook_ == nullptr || pageCount_ <= 0) {
        return kNoSuchPage;
    }
    const uint32_t value = static_cast<uint32_t>(mp1 & 0xFFFF);
    // Values from 1 to codeCount are positions in codes, and others are dialog ids. With codes
    // {308, 305}, 2 gives 305 while 307 stays 307. Dialog ids must therefore be greater than
    // codeCount.
    const uint32_t dialogId = value >= 1 && static_cast<int>(value) <= codeCount && codes != nullptr ? codes[value - 1] : value;
    const NotebookPageDef* entry = EntryOfDialog(dialogId);
    // A value that fits no entry, 0 included, leads to the first page.
    if (entry == nullptr) {
        entry = &table_[0];
    }
    return notebook_->TurnToPage(entry->pageId);
}

NotebookPageDef* NotebookWindow::TurnRecordPage(const PageSelectedNotice& notice, uintptr_t record, bool storeLeftPage) {
    NotebookPageDef* turnedTo = EntryOfPage(notice.pageTurnedTo);
    if (turnedTo == nullptr) {
        ShowNotebookPage(this, notice);
        return nullptr;
    }
    // The page being left keeps what the user entered before the next page loads the record.
    const NotebookPageDef* left = EntryOfPage(notice.pageLeft);
    // The first page is left out, as it is never asked to store here. Callers pass false when
    // there is no record, so that controls are not written to one that is gone.
    if (storeLeftPage && left != nullptr && left != &table_[0] && left->pageWindow != nullptr) {
        SendUserMessage(left->pageWindow->Handle(), UserMessage{UM_STORE_PAGE, 0, 0, {}});
    }
    ShowNotebookPage(this, notice);
    // For a skipped page ShowNotebookPage has already turned on to another page, and that nested
    // turn did its own loading. Otherwise the record is loaded on each turn, not just when the
    // dialog is created.
    if (turnedTo->skipPage == 0 && turnedTo->pageWindow != nullptr) {
        SendUserMessage(turnedTo->pageWindow->Handle(), UserMessage{UM_INIT, record, 0, {}});
    }
    return turnedTo;
}

void NotebookWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (notebook_ != nullptr) {
        // The notebook is in no layout of the client, so it has to follow the client's size here.
        // The first resize after the build also shows it.
        notebook_->setGeometry(rect());
        notebook_->show();
    }
}

// ---- NotebookPage ----------------------------------------------------------------------------

NotebookPage::NotebookPage() : QelPage(nullptr) {
    // Ctrl+PgUp and Ctrl+PgDn turn the page from whichever control has the focus, also from
    // controls that would scroll or step on PgUp and PgDn.
    auto* back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    auto* forward = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    forward->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(back, &QShortcut::activated, this, [this] { TurnRing(-1); });
    QObject::connect(forward, &QShortcut::activated, this, [this] { TurnRing(+1); });
}

// Runs after the page's constructor, so a constructor has neither window nor entry. NoteUserEdit
// and TurnRing test for both cases.
void NotebookPage::AttachToNotebook(NotebookWindow* window, NotebookPageDef* entry) {
    window_ = window;
    entry_ = entry;
}

void NotebookPage::SetDialogUnitSize(int cx, int cy) {
    // PlaceControl needs the dialog's height for its conversion, so the size must be set before
    // any control is placed.
    unitHeight_ = cy;
    setMinimumSize(DialogSizeToPixels(DialogUnitScaleFor(font()), cx, cy));
}

int NotebookPage::PlaceControl(int id, int x, int y, int cx, int cy) {
    QWidget* control = ControlById(id);
    if (control == nullptr) {
        return kNoSuchControl;
    }
    control->setGeometry(DialogRectToPixels(DialogUnitScaleFor(font()), unitHeight_, x, y, cx, cy));
    return 0;
}

bool NotebookPage::NoteUserEdit() {
    // Controls report changes made by code as well as by the user. Without this test, loading a
    // record would mark it as modified.
    if (loading_) {
        return false;
    }
    if (window_ != nullptr && window_->ChangeNotice() != 0) {
        // Posted, so the control finishes its own event before the client reacts. A change notice
        // of 0 means the client wants none, but the edit still counts and true is returned.
        PostUserMessage(window_->Handle(), UserMessage{window_->ChangeNotice(), 0, 0, {}});
    }
    return true;
}

int NotebookPage::TurnRing(int direction) {
    if (window_ == nullptr || entry_ == nullptr) {
        return kNoSuchWindow;
    }
    // The neighbours are values for UM_TURN_TO_PAGE, not page ids; 0 means there is no neighbour
    // on that side.
    const uint32_t target = direction < 0 ? entry_->ringPrevious : entry_->ringNext;
    if (target == 0) {
        return kNoSuchWindow;
    }
    return PostUserMessage(window_->Handle(), UserMessage{UM_TURN_TO_PAGE, target, 0, {}});
}

uintptr_t NotebookPage::UserMessageReceived(const UserMessage& message) {
    switch (message.msg) {
    case UM_INIT:
        // Set around LoadPage alone, so that the notices raised while the controls are filled do
        // not pass for user edits.
        loading_ = true;
        record_ = message.mp1;
        LoadPage(message.mp1);
        loading_ = false;
        return 0;
    case UM_STORE_PAGE:
        StorePage();
        return 0;
    default:
        return PageMessage(message);
    }
}

void NotebookPage::keyPressEvent(QKeyEvent* event) {
    // Ctrl+PgUp and Ctrl+PgDn that a list box handed on (see SubclassListBox).
    const bool pageKey = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (pageKey && (event->modifiers() & Qt::ControlModifier) != 0) {
        TurnRing(event->key() == Qt::Key_PageUp ? -1 : +1);
        event->accept();
        return;
    }
    QelPage::keyPressEvent(event);
}

// ---- The builder -----------------------------------------------------------------------------

Notebook* CreateNotebook(NotebookWindow* client, int pageCount, NotebookPageDef* table, int notebookId,
                         NotebookFrame* frame) {
    if (client == nullptr || table == nullptr || pageCount <= 0) {
        return nullptr;
    }
    // The items are added on each call, so a frame should be given to one build only.
    if (frame != nullptr) {
        QMenu* menu = frame->SystemMenu();
        menu->addSeparator();
        frame->AddMenuCommand(menu, CMD_NOTEBOOK_HELP, "Help", QKeySequence());
        menu->addSeparator();
        frame->AddMenuCommand(menu, CMD_NOTEBOOK_DEFAULT, "Default", QKeySequence());
        frame->AddMenuCommand(menu, CMD_UNDO_CHANGES, "Undo Changes", QKeySequence());
        frame->AddMenuCommand(menu, CMD_SAVE_CHANGES, "Save Changes", QKeySequence());
    }
    // The client is the parent and owns the notebook. On the early returns below it stays in place
    // with the pages inserted so far.
    auto* notebook = new Notebook(client, notebookId);
    if (SetNotebookTabDimensions(notebook, pageCount, table) != 0) {
        return nullptr;
    }
    for (int i = 0; i < pageCount; ++i) {
        if (InsertNotebookPage(notebook, i, table) != 0) {
            return nullptr;
        }
    }
    notebook->TurnToPage(notebook->FirstPageId());
    return notebook;
}

int QueryTextWidth(const QWidget* widget, std::string_view text) {
    if (widget == nullptr) {
        return 0;
    }
    const int width = QFontMetrics(widget->font()).horizontalAdvance(WithoutMnemonicMark(text));
    return width > 0 ? width : 0;
}

int SetNotebookTabDimensions(Notebook* notebook, int pageCount, const NotebookPageDef* table) {
    if (notebook == nullptr || table == nullptr) {
        return kNoSuchPage;
    }
    int widest = 0;
    for (int i = 0; i < pageCount; ++i) {
        // Pages without a major tab style do not count towards the width.
        if ((table[i].pageStyle & BKA_MAJOR) != 0) {
            const int width = QueryTextWidth(notebook, FieldText(table[i].tabText));
            widest = width > widest ? width : widest;
        }
    }
    const int fontHeight = QFontMetrics(notebook->font()).height();
    const int height = fontHeight > 0 ? fontHeight + kTabHeightMargin : kDefaultTabHeight;
    notebook->SetMajorTabDimensions(widest + kTabWidthMargin, height);
    return 0;
}

int InsertNotebookPage(Notebook* notebook, int index, NotebookPageDef* table) {
    if (notebook == nullptr || table == nullptr || index < 0) {
        return kNoSuchPage;
    }
    NotebookPageDef& entry = table[index];
    uint32_t pageId = 0;
    if (const int rc = notebook->InsertPage(entry.pageStyle, &pageId); rc != 0) {
        return rc;
    }
    // The table may have served an earlier notebook, so the id and the window pointer are set
    // afresh for this one.
    entry.pageId = pageId;
    entry.pageWindow = nullptr;
    if (const int rc = notebook->SetPageData(pageId, &entry); rc != 0) {
        return rc;
    }
    // The page was inserted just now, so its texts can be set.
    (void)notebook->SetStatusLineText(pageId, FieldText(entry.statusText));
    (void)notebook->SetTabText(pageId, FieldText(entry.tabText));
    // The size is declared now because CalcNotebookPageRect needs it before most of the dialogs
    // exist.
    if (entry.dialogId != 0 && entry.templateCx > 0 && entry.templateCy > 0) {
        DeclareDialogTemplateSize(entry.dialogId, entry.templateCx, entry.templateCy);
    }
    return 0;
}

void ShowNotebookPage(NotebookWindow* client, const PageSelectedNotice& notice) {
    if (client == nullptr || notice.notebook == nullptr) {
        return;
    }
    // Lives until the function returns, by whichever path, so that the turn is painted once.
    const UpdatesSuspended suspended(client);
    Notebook* notebook = notice.notebook;
    NotebookPageDef* entry = notebook->PageData(notice.pageTurnedTo);
    if (entry == nullptr) {
        return;
    }
    if (entry->skipPage != 0) {
        uint32_t to = notebook->NextPageId(notice.pageTurnedTo);
        // Carries on in the direction of the turn. From page 1 to a skipped page 2, the next page
        // is 3 and is taken; from 3 back to 2, the next page is the one just left, so page 1 is
        // taken.
        if (to == 0 || to == notice.pageLeft) {
            to = notebook->PreviousPageId(notice.pageTurnedTo);
        }
        if (to != 0) {
            notebook->TurnToPage(to);
        }
        return;
    }
    // The dialog is made on the first turn to its page and then kept. An entry without a
    // dialogProc leaves the page empty.
    if (entry->pageWindow == nullptr && entry->dialogProc != nullptr) {
        LoadNotebookPageDialog(client, entry, notice);
    }
    if (entry->pageWindow != nullptr) {
        entry->pageWindow->FocusControl(static_cast<int>(entry->focusId));   // a failure is of no matter
    }
}

NotebookPage* LoadNotebookPageDialog(NotebookWindow* client, NotebookPageDef* entry, const PageSelectedNotice& notice) {
    if (client == nullptr || entry == nullptr || entry->dialogProc == nullptr || notice.notebook == nullptr) {
        return nullptr;
    }
    NotebookPage* page = entry->dialogProc();
    if (page == nullptr) {
        return nullptr;
    }
    page->AttachToNotebook(client, entry);
    // SetPageWindow refuses before it takes the window over, so a page that was refused still
    // belongs to this function and is deleted here.
    if (notice.notebook->SetPageWindow(entry->pageId, page) != 0) {
        delete page;
        return nullptr;
    }
    entry->pageWindow = page;
    return page;
}

int CalcNotebookPageRect(Notebook* notebook, QRect* rect, const NotebookPageDef* table, int pageCount) {
    if (notebook == nullptr || rect == nullptr || table == nullptr) {
        return kNoSuchPage;
    }
    int32_t widest = 0;
    int32_t highest = 0;
    for (int i = 0; i < pageCount; ++i) {
        int32_t cx = 0;
        int32_t cy = 0;
        if (table[i].dialogId != 0 && QueryDialogTemplateSize(table[i].dialogId, &cx, &cy) == 0) {
            // Width and height are taken separately: dialogs of 380 by 150 and 300 by 190 ask for
            // room for 380 by 190.
            widest = cx > widest ? cx : widest;
            highest = cy > highest ? cy : highest;
        }
    }
    if (widest <= 0 || highest <= 0) {
        return kNoPageSize;
    }
    const QSize page = DialogSizeToPixels(DialogUnitScaleFor(notebook->font()), widest, highest);
    const QSize size = notebook->SizeForPage(page);
    if (size.isEmpty()) {
        return kNoPageSize;
    }
    *rect = QRect(QPoint(0, 0), size);
    return 0;
}

// Room kept for a window manager's title bar and borders, which are not known before the
// frame is shown.
constexpr int kFrameDecorationAllowance = 40;

int FitNotebookFrameToPages(NotebookFrame* frame, const NotebookPageDef* table, int pageCount, int notebookId) {
    if (frame == nullptr || frame->Client() == nullptr) {
        return kNoSuchPage;
    }
    Notebook* notebook = frame->Client()->NotebookControl();
    // The id guards against fitting the frame to the table of another notebook.
    if (notebook == nullptr || notebook->Id() != notebookId) {
        return kNoSuchPage;
    }
    QRect rect;
    if (const int rc = CalcNotebookPageRect(notebook, &rect, table, pageCount); rc != 0) {
        return rc;
    }
    QWidget* client = frame->Client();
    // The frame's minimum size hint is derived from its client's minimum, so this must come before
    // the layout is activated and the hint is read.
    client->setMinimumSize(rect.size());
    frame->layout()->invalidate();
    frame->layout()->activate();
    QSize size = frame->minimumSizeHint();
    if (size.isEmpty()) {
        return kNoPageSize;
    }
    const QScreen* screen = frame->screen() != nullptr ? frame->screen() : QGuiApplication::primaryScreen();
    // 800 by 600 is assumed when Qt knows no screen.
    const QRect desktop = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Never larger than the screen leaves room for with the window's decorations: the client
    // gives up what the frame would stand out by.
    const QSize room(desktop.width() - kFrameDecorationAllowance / 4, desktop.height() - kFrameDecorationAllowance);
    // On an 800 by 600 desktop the room is 790 by 560. A frame of 850 by 500 then has an excess of
    // 60 by 0, and the client's minimum width shrinks by 60.
    const QSize excess(std::max(0, size.width() - room.width()), std::max(0, size.height() - room.height()));
    if (!excess.isNull()) {
        client->setMinimumSize(client->minimumSize() - excess);
        size -= excess;
    }
    frame->resize(size);
    // Placed once it is shown, when the size of its decorations is known: the lower-left
    // corner stands off the screen's, and the whole frame stays on the screen.
    frame->show();
    const DialogUnitScale scale = DialogUnitScaleFor(frame->font());
    const QSize outer = frame->frameGeometry().size();
    int left = desktop.left() + DialogUnitsToPixelsX(scale, kFrameScreenOffset);
    // Qt's right() is the last pixel inside, hence the + 1. With a desktop 800 wide from 0, a
    // frame of 790 and an offset of 15, left becomes 10. The outer max keeps the left edge visible
    // when the frame is wider than the desktop.
    left = std::max(desktop.left(), std::min(left, desktop.right() + 1 - outer.width()));
    const int bottom = desktop.bottom() + 1 - DialogUnitsToPixelsY(scale, kFrameScreenOffset);
    // The offset is measured from the lower edge, but a frame too tall for it is held at the top
    // so that its title bar stays within reach.
    frame->move(left, std::max(desktop.top(), bottom - outer.height()));
    frame->raise();
    frame->activateWindow();
    return 0;
}

int QueryDialogTemplateSize(uint32_t dialogId, int32_t* cx, int32_t* cy) {
    const auto& sizes = DialogTemplateSizes();
    const auto found = sizes.find(dialogId);
    // On failure cx and cy are left as they were.
    if (found == sizes.end() || cx == nullptr || cy == nullptr) {
        return kNoPageSize;
    }
    *cx = found->second.first;
    *cy = found->second.second;
    return 0;
}

void DeclareDialogTemplateSize(uint32_t dialogId, int32_t cx, int32_t cy) {
    // A second declaration for the same dialog replaces the first.
    DialogTemplateSizes()[dialogId] = {cx, cy};
}
