// The notebook builder and the page protocol of the three notebook windows (Schedule Task,
// Job Queue Configuration, System Configuration).
//
// A notebook is described by a static table of NotebookPageDef entries, one per page in tab
// order. Its window is built like this:
//
//   NotebookFrame (top-level window: menu with the system-menu items, title-button row)
//     NotebookWindow (the client, derived by each notebook: "Schedule Task Class" ...)
//       Notebook (the notebook control: tabs on the right, a status line)
//         one page per table entry; the page (a NotebookPage) is made on first show
//
// The frame's system menu shows the program's icon; its first item, Close, and the keys Esc and
// F3 close the notebook as the window's close button does (Esc and F3 ask the page on top
// first, see NotebookPage::EscapeAllowsClose).
//
// A notebook window, at its deferred set-up (UM_INIT posted to itself), fills the table's
// texts and calls BuildNotebook(), which runs CreateNotebook and FitNotebookFrameToPages.
// Every turn of a page reaches the window as NotebookPageSelected(notice); the default runs
// ShowNotebookPage, and a record notebook calls TurnRecordPage() instead, which stores the
// page being left (UM_STORE_PAGE) before the page turned to is made, shown and loaded
// (UM_INIT with the record).
//
// A page derives from NotebookPage: it loads its controls in LoadPage(record) and stores them
// in StorePage(); while it loads (and from its creation until its first load ends) Loading()
// is true, and NoteUserEdit() then counts nothing. Ctrl+PgUp and Ctrl+PgDn post
// UM_TURN_TO_PAGE with the dialog id its table entry names. Esc, F3 and Alt+F4 give the page
// command 551 (the dialog accelerator table) when they reach the page; the frame takes Esc
// and F3 first and closes the notebook.
//
// A record notebook in outline (tests/ui_notebook/sample_notebook.* is a working one):
//
//   NotebookPage* MakeNamesPage() { return new TaskNamesPage; }   // a NotebookPage
//   NotebookPageDef gTaskPages[] = {
//       // proc, status, tab, dialog, focus, style, skip, reserved, cx, cy, Ctrl+PgUp, Ctrl+PgDn
//       {MakeSelectPage, "", "", 322, 460, BKA_MAJOR, 0, 0, 230, 150, 317, 320, 0, nullptr},
//       {MakeNamesPage, "", "", 320, 355, BKA_MAJOR, 0, 0, 230, 150, 322, 321, 0, nullptr}, ...};
//
//   class ScheduleTaskWindow : public NotebookWindow {
//       ScheduleTaskWindow() : NotebookWindow(gTaskPages, 10, 546, UM_TASK_RECORD_CHANGED) {
//           PostToSelf(UM_INIT);
//       }
//       uintptr_t UserMessageReceived(const UserMessage& m) override {
//           if (m.msg == UM_INIT) { /* fill the texts */ BuildNotebook(); }
//           if (m.msg == UM_TURN_TO_PAGE) { static const uint32_t codes[] = {320, 315, 317};
//                                           TurnToPageOf(m.mp1, codes, 3); }
//           ...
//       }
//       void NotebookPageSelected(const PageSelectedNotice& n) override {
//           TurnRecordPage(n, reinterpret_cast<uintptr_t>(editing_), editing_ == previous_);
//           previous_ = editing_;
//       }
//   };
//   auto* frame = new NotebookFrame(261, title);   // the main window opens it
//   frame->SetClient(new ScheduleTaskWindow);
//   frame->AddTitleButton(573, "Save");
//
// Everything here runs on the main thread. Integer results: 0 on success or one of the
// negative codes below.
#pragma once
#include <QWidget>

#include <cstdint>
#include <string_view>

#include "platform/pm/qel_dialog.h"

class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class Notebook;
class NotebookPage;
class NotebookWindow;

// Page styles.
inline constexpr uint32_t BKA_MAJOR = 0x0040;   // a page with a major tab
inline constexpr uint32_t BKA_MINOR = 0x0080;

// The commands of the system-menu items that CreateNotebook adds to a notebook frame.
inline constexpr int CMD_NOTEBOOK_HELP = 552;
inline constexpr int CMD_NOTEBOOK_DEFAULT = 563;
inline constexpr int CMD_UNDO_CHANGES = 535;
inline constexpr int CMD_SAVE_CHANGES = 534;
// The system menu's Close item, which every frame has before the items of CreateNotebook.
inline constexpr int CMD_FRAME_CLOSE = 0x8004;

// Tab measures: the widest tab text plus this, and the font's height plus this (pixels), or
// kDefaultTabHeight when the font cannot be measured.
inline constexpr int kTabWidthMargin = 10;
inline constexpr int kTabHeightMargin = 6;
inline constexpr int kDefaultTabHeight = 28;

// The frame's lower-left corner stands this many dialog units right of and above the screen's.
inline constexpr int kFrameScreenOffset = 10;

inline constexpr int kNotebookTextSize = 32;

// The results of the notebook control and the builder besides 0.
inline constexpr int kNoSuchPage = -1;        // no page of that id, or no notebook, table or entry
inline constexpr int kPageNotInserted = -2;   // the notebook control refused a new page
inline constexpr int kNoPageSize = -3;        // no page or frame size to go by

// Makes the page window of an entry (the page's "dialog procedure"): a new page without a
// parent; the builder attaches it to its page.
using NotebookPageProc = NotebookPage* (*)();

// One entry of a notebook's page table. The builder writes pageId and pageWindow back.
struct NotebookPageDef {
    NotebookPageProc dialogProc;          // nullptr: the page has no window
    char statusText[kNotebookTextSize];   // the status line while the page is shown
    char tabText[kNotebookTextSize];      // the tab, with the mnemonic mark "~"
    uint32_t dialogId;                    // the page dialog's id; 0 = no dialog
    uint32_t focusId;                     // the control that gets the focus when shown
    uint32_t pageStyle;                   // BKA_MAJOR in every table
    uint32_t skipPage;                    // nonzero: passed over when turned to
    uint32_t reserved;
    // The page dialog's size in dialog units (QueryDialogTemplateSize answers it; pages are
    // made only when first shown, so the frame is fitted from these).
    int32_t templateCx;
    int32_t templateCy;
    // The keyboard ring: the dialog ids that Ctrl+PgUp and Ctrl+PgDn turn to (0: no turn).
    uint32_t ringPrevious;
    uint32_t ringNext;
    // Written by InsertNotebookPage: the notebook's id of the page (0 before).
    uint32_t pageId;
    // Written by LoadNotebookPageDialog: the page window, nullptr until first shown.
    NotebookPage* pageWindow;
};

// The notebook control's page-selected notification.
struct PageSelectedNotice {
    Notebook* notebook = nullptr;
    uint32_t pageLeft = 0;       // 0 when no page was shown before
    uint32_t pageTurnedTo = 0;
};

// ---- The notebook control ------------------------------------------------------------------

class Notebook : public QWidget {
public:
    Notebook(NotebookWindow* client, int id);
    // Clears the page windows of its table entries, which go with it.
    ~Notebook() override;

    int Id() const { return id_; }

    // Pages by the ids the notebook gives them (counting from 1). InsertPage gives 0 with the
    // new page's id in *pageId, or kPageNotInserted; the others 0, or kNoSuchPage for a page
    // id the notebook does not hold.
    [[nodiscard]] int InsertPage(uint32_t style, uint32_t* pageId);
    [[nodiscard]] int SetPageData(uint32_t pageId, NotebookPageDef* entry);
    NotebookPageDef* PageData(uint32_t pageId) const;
    [[nodiscard]] int SetStatusLineText(uint32_t pageId, std::string_view text);
    [[nodiscard]] int SetTabText(uint32_t pageId, std::string_view text);
    // Puts the page window into the page; nullptr takes it out again.
    [[nodiscard]] int SetPageWindow(uint32_t pageId, QWidget* window);
    QWidget* PageWindow(uint32_t pageId) const;

    int PageCount() const;
    uint32_t FirstPageId() const;
    uint32_t NextPageId(uint32_t pageId) const;       // 0 after the last
    uint32_t PreviousPageId(uint32_t pageId) const;   // 0 before the first
    uint32_t TopPageId() const;                        // the page shown, 0 with none

    // Turns to the page; the client gets the page-selected notification (also when the page is
    // on top already but was never announced). Returns 0, or kNoSuchPage for an unknown page
    // (nothing turns).
    int TurnToPage(uint32_t pageId);

    // The size of every major tab, in pixels: width along the tab text, height across it.
    void SetMajorTabDimensions(int width, int height);
    QSize MajorTabDimensions() const;

    // The text of the status line.
    QString StatusLineText() const;
    QTabWidget* Tabs() const { return tabs_; }

    // The notebook size that holds a page of pageSize pixels (each page's area gets at least
    // that size).
    QSize SizeForPage(QSize pageSize);

private:
    int IndexOf(uint32_t pageId) const;
    uint32_t IdAt(int index) const;
    void CurrentChanged(int index);

    NotebookWindow* client_;
    int id_;
    QTabWidget* tabs_;
    QLabel* statusLine_;
    uint32_t nextPageId_ = 1;
    uint32_t announcedTop_ = 0;
    bool inserting_ = false;
};

// ---- The frame and the client of a notebook window -----------------------------------------

// The top-level window of a notebook: a menu bar that holds the frame's system-menu items, a
// row for title-bar buttons and the client. Commands of its menu items and buttons, user
// messages sent or posted to it, and the close gesture all go to the client: the frame never
// closes itself (the main window destroys it when the notebook says it closes).
class NotebookFrame : public QWidget, public ControlWindow {
public:
    NotebookFrame(int frameId, const QString& title);

    int FrameId() const { return frameId_; }
    void SetClient(NotebookWindow* client);
    NotebookWindow* Client() const { return client_; }

    // The system menu's pull-down, where CreateNotebook adds its items.
    QMenu* SystemMenu() const { return systemMenu_; }
    // A push button in the title-bar row (the Save button 573), giving its command to the client.
    QPushButton* AddTitleButton(int id, std::string_view text);

protected:
    void ControlNotified(int id, int code) override;
    uintptr_t UserMessageReceived(const UserMessage& message) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int frameId_;
    QMenuBar* menuBar_;
    QMenu* systemMenu_;
    QWidget* buttonRow_;
    QVBoxLayout* layout_;
    NotebookWindow* client_ = nullptr;
};

// The client of a notebook window, which each notebook derives: it holds the notebook control,
// sized to the whole client, and receives its page-selected notifications.
class NotebookWindow : public QWidget, public ControlWindow {
public:
    // table and pageCount: the notebook's static page table. changeNotice: the message a page
    // posts on a user edit (UM_TASK_RECORD_CHANGED, UM_JOB_QUEUE_RECORD_CHANGED), or 0.
    NotebookWindow(NotebookPageDef* table, int pageCount, int notebookId, uint32_t changeNotice);
    ~NotebookWindow() override;

    NotebookPageDef* PageTable() const { return table_; }
    int PageTableCount() const { return pageCount_; }
    int NotebookId() const { return notebookId_; }
    uint32_t ChangeNotice() const { return changeNotice_; }
    Notebook* NotebookControl() const { return notebook_; }
    NotebookFrame* Frame() const;

    // The entry of a page id, of a dialog id, or of the page on top; nullptr when none.
    NotebookPageDef* EntryOfPage(uint32_t pageId) const;
    NotebookPageDef* EntryOfDialog(uint32_t dialogId) const;
    NotebookPageDef* TopEntry() const;
    // The page window on top, nullptr when it has none yet.
    NotebookPage* TopPage() const;

    // Page-selected notifications of the notebook control.
    virtual void NotebookPageSelected(const PageSelectedNotice& notice);

    // The close gesture of the frame (WM_CLOSE, the system menu's Close); by default nothing
    // happens.
    virtual void CloseRequested() {}
    // Esc or F3 in the frame: the close gesture, unless the page on top keeps the notebook open.
    void EscapeRequested();

protected:
    // CreateNotebook and FitNotebookFrameToPages on the frame (when the window has one).
    // Returns the notebook control, or nullptr when it could not be made.
    Notebook* BuildNotebook();

    // UM_TURN_TO_PAGE: mp1's low 16 bits are a page dialog id, or a code 1..codeCount that
    // codes[code-1] names a dialog id for; any other value turns to the first page (Select).
    // Returns 0 when the notebook turned, or kNoSuchPage when it has no notebook or pages.
    int TurnToPageOf(uintptr_t mp1, const uint32_t* codes, int codeCount);

    // The page turn of a record notebook: the page being left gets UM_STORE_PAGE (unless it
    // is the first page or storeLeftPage is false), then ShowNotebookPage runs, and the page
    // turned to, when it is in the table and not skipped, gets UM_INIT with the record.
    // Returns the entry turned to, or nullptr when the page is not in the table.
    NotebookPageDef* TurnRecordPage(const PageSelectedNotice& notice, uintptr_t record, bool storeLeftPage);

    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Notebook;   // the notebook control makes itself known when it is created
    NotebookPageDef* table_;
    int pageCount_;
    int notebookId_;
    uint32_t changeNotice_;
    Notebook* notebook_ = nullptr;
};

// ---- Pages -----------------------------------------------------------------------------------

class NotebookPage : public QelPage {
public:
    NotebookPage();

    // Esc in the notebook: whether the notebook may close now (a page with pending edits may
    // ask first). By default it may.
    virtual bool EscapeAllowsClose() { return true; }

    // True from the page's creation until its first load ends, and during every load.
    bool Loading() const { return loading_; }
    // The record of the last load (UM_INIT's mp1).
    uintptr_t LoadedRecord() const { return record_; }

    // Set by LoadNotebookPageDialog when the page is attached.
    void AttachToNotebook(NotebookWindow* window, NotebookPageDef* entry);
    NotebookWindow* Window() const { return window_; }
    const NotebookPageDef* Entry() const { return entry_; }

    // A page laid out in dialog units of its font, as its template gives it: its size (the
    // page's least size), and a control's place with y measured up from the page's bottom.
    // PlaceControl returns 0, or kNoSuchControl.
    void SetDialogUnitSize(int cx, int cy);
    int PlaceControl(int id, int x, int y, int cx, int cy);

protected:
    // UM_INIT: the controls from the record (Loading() is true meanwhile).
    virtual void LoadPage(uintptr_t record) { (void)record; }
    // UM_STORE_PAGE: the controls into the record of the last load.
    virtual void StorePage() {}
    // Every other user message.
    virtual uintptr_t PageMessage(const UserMessage& message) {
        (void)message;
        return 0;
    }
    // Controls by id; by default nothing is done (command 551 included).
    void ControlNotified(int id, int code) override {
        (void)id;
        (void)code;
    }

    // A user edit: posts the notebook's change notice to the notebook window, unless the page
    // is loading. Returns whether it counted as an edit.
    bool NoteUserEdit();

    // Posts UM_TURN_TO_PAGE to the notebook window with the ring's dialog id before (-1) or
    // after (+1) this page. Returns 0, or a negative code when there is none.
    int TurnRing(int direction);

    uintptr_t UserMessageReceived(const UserMessage& message) final;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool loading_ = true;
    uintptr_t record_ = 0;
    int unitHeight_ = 0;
    NotebookWindow* window_ = nullptr;
    NotebookPageDef* entry_ = nullptr;
};

// ---- The builder -----------------------------------------------------------------------------

// Adds the system-menu items to the frame (when given), creates the notebook control in the
// client with the id, sets the tab dimensions, inserts every entry and turns to the first
// page. Returns the notebook, or nullptr when the tab dimensions or a page could not be set
// (the pages before it stay).
Notebook* CreateNotebook(NotebookWindow* client, int pageCount, NotebookPageDef* table, int notebookId,
                         NotebookFrame* frame);

// Major tabs as wide as the widest tab text plus kTabWidthMargin, and as high as the font plus
// kTabHeightMargin. 0, or kNoSuchPage without a notebook or table.
[[nodiscard]] int SetNotebookTabDimensions(Notebook* notebook, int pageCount, const NotebookPageDef* table);

// The width of a text (its mnemonic mark not counted) in the widget's font; 0 when it cannot
// be measured.
int QueryTextWidth(const QWidget* widget, std::string_view text);

// Inserts table[index] as the last page with its style, its status line and tab texts, and
// keeps the page id in the entry; the entry is the page's data. 0, kPageNotInserted, or
// kNoSuchPage without a notebook or table or when the page data cannot be set.
[[nodiscard]] int InsertNotebookPage(Notebook* notebook, int index, NotebookPageDef* table);

// The page turn: a skipped page passes the turn on to the page after it (or, when that is the
// page being left or none, to the page before it); a page shown for the first time gets its
// window (LoadNotebookPageDialog); the page's focus control gets the focus. Window updating
// of the client is suspended meanwhile and resumed on every way out.
void ShowNotebookPage(NotebookWindow* client, const PageSelectedNotice& notice);

// Makes the entry's page window and attaches it to the page. Returns it, or nullptr (the page
// stays empty and the next turn to it tries again).
NotebookPage* LoadNotebookPageDialog(NotebookWindow* client, NotebookPageDef* entry, const PageSelectedNotice& notice);

// Sizes the frame so that the notebook holds the largest page, moves its lower-left corner
// kFrameScreenOffset dialog units from the screen's, and shows and activates it. 0, or (with
// nothing moved, sized or shown) kNoSuchPage when the frame holds no notebook of that id, or
// kNoPageSize when no page size is known.
[[nodiscard]] int FitNotebookFrameToPages(NotebookFrame* frame, const NotebookPageDef* table, int pageCount, int notebookId);

// The notebook size (in *rect, at 0, 0) that holds the largest page of the table. 0, or
// kNoPageSize when no page size is known (*rect is then left alone), or kNoSuchPage without a
// notebook, rectangle or table.
[[nodiscard]] int CalcNotebookPageRect(Notebook* notebook, QRect* rect, const NotebookPageDef* table, int pageCount);

// The size of a page dialog in dialog units, as its table entry declares it (declared when the
// entry is inserted, or by DeclareDialogTemplateSize). 0 when the size is known, else
// kNoPageSize (*cx and *cy are then left alone).
[[nodiscard]] int QueryDialogTemplateSize(uint32_t dialogId, int32_t* cx, int32_t* cy);
void DeclareDialogTemplateSize(uint32_t dialogId, int32_t cx, int32_t cy);
