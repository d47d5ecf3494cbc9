// The notebook builder and the record-notebook page protocol with the sample notebook: pages
// made on first show and never twice, the page left storing before the next one loads, no
// change notice while a page loads, the frame fitted to the largest page and placed from the
// screen's corner, tabs wide enough for their texts, the system-menu items, the keyboard ring
// from a field and from a list, UM_TURN_TO_PAGE by code and by an unknown value, Esc on a
// page, skipped pages and a table of one page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/pm/dialog_units.h"
#include "sample_notebook.h"
#include "ui/dialogs/dialog_titles.h"

namespace {

using Log = std::vector<std::string>;

class SampleNotebook : public testing::Test {
protected:
    void SetUp() override {
        SampleLog().clear();
        frame_.reset(MakeSampleNotebookFrame());
        QApplication::processEvents();   // the window's deferred set-up builds the notebook
        window_ = static_cast<SampleNotebookWindow*>(frame_->Client());
        notebook_ = window_->NotebookControl();
        ASSERT_NE(notebook_, nullptr);
    }
    void TearDown() override {
        frame_.reset();
        for (const NotebookPageDef& entry : gSampleTable) {
            EXPECT_EQ(entry.pageWindow, nullptr);   // the pages went with the notebook
        }
    }
    NotebookPageDef& Entry(uint32_t dialogId) { return *window_->EntryOfDialog(dialogId); }
    void TurnTo(uint32_t dialogId) {
        notebook_->TurnToPage(Entry(dialogId).pageId);
        QApplication::processEvents();
    }
    QLineEdit* FieldOf(uint32_t dialogId) {
        return Entry(dialogId).pageWindow->ControlAs<QLineEdit>(FieldOfPage(dialogId));
    }
    uint32_t TopDialog() const { return window_->TopEntry() != nullptr ? window_->TopEntry()->dialogId : 0; }

    std::unique_ptr<NotebookFrame> frame_;
    SampleNotebookWindow* window_ = nullptr;
    Notebook* notebook_ = nullptr;
};

TEST_F(SampleNotebook, FirstPageIsMadeAndLoadedAtOnce) {
    EXPECT_EQ(SampleLog(), (Log{"make 901", "load 901"}));
    EXPECT_EQ(TopDialog(), kFirstPage);
    EXPECT_EQ(FieldOf(kFirstPage)->text(), QStringLiteral("alpha"));
    EXPECT_EQ(notebook_->StatusLineText(), QStringLiteral("Select Sample"));
    EXPECT_EQ(Entry(kSecondPage).pageWindow, nullptr);   // made on first show only
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(notebook_->isVisible());
    // The focus control of the page.
    EXPECT_EQ(Entry(kFirstPage).pageWindow->focusWidget(), FieldOf(kFirstPage));
}

TEST_F(SampleNotebook, PageLeftStoresBeforeTheNextLoadsAndNoSecondDialog) {
    TurnTo(kSecondPage);
    QTest::keyClicks(FieldOf(kSecondPage), "X");
    TurnTo(kThirdPage);
    EXPECT_STREQ(window_->record.second, "betaX");
    TurnTo(kSecondPage);
    TurnTo(kFirstPage);
    TurnTo(kSecondPage);
    // The first page (the Select page) keeps nothing and is never asked to store.
    EXPECT_EQ(SampleLog(), (Log{"make 901", "load 901", "make 902", "load 902", "edit 902", "store 902", "make 903",
                                "load 903", "store 903", "load 902", "store 902", "load 901", "load 902"}));
    EXPECT_EQ(notebook_->StatusLineText(), QStringLiteral("Set Date and Time Ranges"));
    // A page is reloaded from the record on every turn.
    window_->record.third[0] = 'G';
    TurnTo(kThirdPage);
    EXPECT_EQ(FieldOf(kThirdPage)->text(), QStringLiteral("Gamma"));
}

TEST_F(SampleNotebook, NoChangeNoticeWhileAPageLoads) {
    TurnTo(kSecondPage);
    TurnTo(kThirdPage);
    TurnTo(kFirstPage);
    EXPECT_EQ(window_->changeNotices, 0);   // every load set a field's text
    QTest::keyClick(FieldOf(kFirstPage), 'Z');
    QApplication::processEvents();
    EXPECT_EQ(window_->changeNotices, 1);
}

TEST_F(SampleNotebook, FrameFitsTheLargestPage) {
    const QSize largest = DialogSizeToPixels(DialogUnitScaleFor(notebook_->font()), 240, 140);
    // The tabs on the right may need more height than the largest page.
    const int height = std::max(largest.height(), notebook_->Tabs()->tabBar()->sizeHint().height());
    for (uint32_t dialogId : {kFirstPage, kSecondPage, kThirdPage}) {
        TurnTo(dialogId);
        const QWidget* area = notebook_->Tabs()->currentWidget();
        EXPECT_GE(area->width(), largest.width()) << dialogId;
        EXPECT_GE(area->height(), largest.height()) << dialogId;
        EXPECT_LE(area->width(), largest.width() + 4) << dialogId;   // and not much more
        EXPECT_LE(area->height(), height + 4) << dialogId;
    }
    // The lower-left corner stands 10 dialog units from the screen's.
    const DialogUnitScale scale = DialogUnitScaleFor(frame_->font());
    const QRect screen = frame_->screen()->geometry();
    EXPECT_EQ(frame_->frameGeometry().left(), screen.left() + DialogUnitsToPixelsX(scale, 10));
    EXPECT_EQ(frame_->frameGeometry().bottom() + 1, screen.bottom() + 1 - DialogUnitsToPixelsY(scale, 10));
    int32_t cx = 0;
    int32_t cy = 0;
    ASSERT_EQ(QueryDialogTemplateSize(kSecondPage, &cx, &cy), 0);
    EXPECT_EQ(cx, 220);
    EXPECT_EQ(cy, 140);
    EXPECT_EQ(QueryDialogTemplateSize(999, &cx, &cy), kNoPageSize);
}

TEST_F(SampleNotebook, TabsOnTheRightHoldTheWidestTextHorizontally) {
    const QTabBar* bar = notebook_->Tabs()->tabBar();
    const int widest = QueryTextWidth(notebook_, "~Program Details");
    EXPECT_GT(widest, QueryTextWidth(notebook_, "Dates & ~Times") - 1);
    EXPECT_EQ(notebook_->MajorTabDimensions().width(), widest + kTabWidthMargin);
    const int lineHeight = QFontMetrics(notebook_->font()).height();
    for (int i = 0; i < bar->count(); ++i) {
        // As wide as the widest text, as tall as one line of it with its padding.
        EXPECT_GE(bar->tabRect(i).width(), widest + kTabWidthMargin) << i;
        EXPECT_GE(bar->tabRect(i).height(), lineHeight) << i;
        EXPECT_LE(bar->tabRect(i).height(), 2 * lineHeight) << i;
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << i;
    }
    EXPECT_EQ(notebook_->Tabs()->tabPosition(), QTabWidget::East);
    EXPECT_EQ(bar->tabText(1), QStringLiteral("Dates && &Times"));
}

TEST_F(SampleNotebook, SystemMenuItemsGiveTheirCommandsToTheWindow) {
    std::vector<std::string> items;
    for (const QAction* action : frame_->SystemMenu()->actions()) {
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    EXPECT_EQ(items, (std::vector<std::string>{"&Close", "-", "Help", "-", "Default", "Undo Changes", "Save Changes"}));
    EXPECT_EQ(frame_->MenuItem(CMD_FRAME_CLOSE)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    for (int id : {CMD_SAVE_CHANGES, CMD_UNDO_CHANGES, CMD_NOTEBOOK_DEFAULT, CMD_NOTEBOOK_HELP}) {
        EXPECT_EQ(frame_->ChooseMenuItem(id), 0);
    }
    frame_->AddTitleButton(573, "Save");
    EXPECT_EQ(frame_->ClickControl(573), 0);
    EXPECT_EQ(window_->commands, (std::vector<int>{534, 535, 563, 552, 573}));
    // The system menu shows the program's icon, not the toolkit's.
    const QIcon menuIcon = frame_->SystemMenu()->menuAction()->icon();
    EXPECT_EQ(menuIcon.pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());
    EXPECT_FALSE(ProgramIcon().isNull());
    // Close, and closing the frame, only ask the window; the frame stays.
    EXPECT_EQ(frame_->ChooseMenuItem(CMD_FRAME_CLOSE), 0);
    EXPECT_EQ(window_->closeRequests, 1);
    EXPECT_FALSE(frame_->close());
    EXPECT_EQ(window_->closeRequests, 2);
    EXPECT_TRUE(frame_->isVisible());
}

TEST_F(SampleNotebook, KeyboardRingFromAFieldAndFromAList) {
    QTest::keyClick(FieldOf(kFirstPage), Qt::Key_PageUp, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(TopDialog(), kThirdPage);   // the ring's own order, not the tab order's end
    auto* list = Entry(kThirdPage).pageWindow->ControlAs<QListWidget>(kThirdPageList);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_PageDown, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(TopDialog(), kFirstPage);
    QTest::keyClick(FieldOf(kFirstPage), Qt::Key_PageDown, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(TopDialog(), kSecondPage);
}

TEST_F(SampleNotebook, TurnToPageByCodeByDialogAndByUnknownValue) {
    struct Case {
        uintptr_t mp1;
        uint32_t expected;
    };
    const Case cases[] = {{2, kThirdPage}, {kSecondPage, kSecondPage}, {0, kFirstPage}, {1, kSecondPage},
                          {0x10000 | kThirdPage, kThirdPage}, {12345, kFirstPage}};
    for (const Case& c : cases) {
        PostUserMessage(window_->Handle(), UserMessage{UM_TURN_TO_PAGE, c.mp1, 0, {}});
        QApplication::processEvents();
        EXPECT_EQ(TopDialog(), c.expected) << c.mp1;
    }
    // Messages to the frame reach its client.
    PostUserMessage(frame_->Handle(), UserMessage{UM_TURN_TO_PAGE, kSecondPage, 0, {}});
    QApplication::processEvents();
    EXPECT_EQ(TopDialog(), kSecondPage);
}

TEST_F(SampleNotebook, EscF3AndAltF4OnAPageAskTheWindowToClose) {
    int asked = 0;
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::Key_F3),
                                      Qt::ALT | Qt::Key_F4}) {
        QTest::keyClick(FieldOf(kFirstPage), key.key(), key.keyboardModifiers());
        QApplication::processEvents();
        EXPECT_EQ(window_->closeRequests, ++asked) << QKeySequence(key).toString().toStdString();
    }
    // The window decides; the page and the frame stay until it does.
    EXPECT_TRUE(Entry(kFirstPage).pageWindow->isVisible());
    EXPECT_TRUE(frame_->isVisible());
}

// A plain notebook (no record protocol): the builder's ShowNotebookPage alone.
class PlainNotebookWindow : public NotebookWindow {
public:
    PlainNotebookWindow(NotebookPageDef* table, int count) : NotebookWindow(table, count, 545, 0) {}
    using NotebookWindow::BuildNotebook;

protected:
    void ControlNotified(int, int) override {}
};

// A frame whose plain notebook window has built its notebook from the table.
struct PlainNotebook {
    PlainNotebook(NotebookPageDef* table, int count)
        : frame(260, QStringLiteral("QEL System Configuration ")), window(new PlainNotebookWindow(table, count)) {
        frame.SetClient(window);
        notebook = window->BuildNotebook();
    }
    NotebookFrame frame;
    PlainNotebookWindow* window;
    Notebook* notebook = nullptr;
};

int gPlainPagesMade = 0;
NotebookPage* MakePlainPage() {
    ++gPlainPagesMade;
    return new NotebookPage;
}

TEST(NotebookBuilder, SkippedPagePassesTheTurnOn) {
    NotebookPageDef table[3] = {
        {MakePlainPage, "A", "~A", 801, 0, BKA_MAJOR, 0, 0, 50, 50, 0, 0, 0, nullptr},
        {MakePlainPage, "S", "~S", 802, 0, BKA_MAJOR, 1, 0, 50, 50, 0, 0, 0, nullptr},
        {MakePlainPage, "B", "~B", 803, 0, BKA_MAJOR, 0, 0, 50, 50, 0, 0, 0, nullptr},
    };
    gPlainPagesMade = 0;
    PlainNotebook plain(table, 3);
    Notebook* notebook = plain.notebook;
    ASSERT_NE(notebook, nullptr);
    notebook->TurnToPage(table[1].pageId);   // forward from A
    EXPECT_EQ(notebook->TopPageId(), table[2].pageId);
    notebook->TurnToPage(table[1].pageId);   // backward from B
    EXPECT_EQ(notebook->TopPageId(), table[0].pageId);
    EXPECT_EQ(table[1].pageWindow, nullptr);
    EXPECT_EQ(gPlainPagesMade, 2);
}

int gRefusals = 0;
NotebookPage* MakePageAfterOneRefusal() {
    if (gRefusals++ == 0) {
        return nullptr;   // the page dialog cannot be made the first time
    }
    return MakePlainPage();
}

TEST(NotebookBuilder, PageThatCouldNotBeMadeIsTriedAgainOnTheNextTurn) {
    NotebookPageDef table[2] = {
        {MakePlainPage, "A", "~A", 821, 0, BKA_MAJOR, 0, 0, 50, 50, 0, 0, 0, nullptr},
        {MakePageAfterOneRefusal, "B", "~B", 822, 0, BKA_MAJOR, 0, 0, 50, 50, 0, 0, 0, nullptr},
    };
    gRefusals = 0;
    PlainNotebook plain(table, 2);
    Notebook* notebook = plain.notebook;
    ASSERT_NE(notebook, nullptr);
    notebook->TurnToPage(table[1].pageId);
    EXPECT_EQ(table[1].pageWindow, nullptr);   // the page stays empty
    EXPECT_EQ(notebook->TopPageId(), table[1].pageId);
    notebook->TurnToPage(table[0].pageId);
    notebook->TurnToPage(table[1].pageId);
    EXPECT_NE(table[1].pageWindow, nullptr);
    EXPECT_EQ(gRefusals, 2);
}

TEST(NotebookBuilder, OnePageTableShowsItsPageAtOnce) {
    NotebookPageDef table[1] = {{MakePlainPage, "Only", "~Only", 811, 0, BKA_MAJOR, 0, 0, 80, 40, 0, 0, 0, nullptr}};
    gPlainPagesMade = 0;
    PlainNotebook plain(table, 1);
    ASSERT_NE(plain.notebook, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(plain.notebook->PageCount(), 1);
    EXPECT_NE(table[0].pageWindow, nullptr);
    EXPECT_TRUE(table[0].pageWindow->isVisible());
    EXPECT_EQ(gPlainPagesMade, 1);
}

TEST(NotebookBuilder, PageControlsPlacedInDialogUnitsFromTheBottom) {
    NotebookPage page;
    auto* field = new QLineEdit(&page);
    page.RegisterControl(355, field);
    page.SetDialogUnitSize(200, 100);
    ASSERT_EQ(page.PlaceControl(355, 10, 80, 60, 12), 0);
    const DialogUnitScale scale = DialogUnitScaleFor(page.font());
    EXPECT_EQ(field->geometry(), DialogRectToPixels(scale, 100, 10, 80, 60, 12));
    EXPECT_EQ(page.minimumSize(), DialogSizeToPixels(scale, 200, 100));
    EXPECT_EQ(page.PlaceControl(999, 0, 0, 1, 1), kNoSuchControl);
}

TEST(NotebookBuilder, NoPageSizeLeavesTheFrameAlone) {
    NotebookPageDef table[1] = {{nullptr, "None", "~None", 0, 0, BKA_MAJOR, 0, 0, 0, 0, 0, 0, 0, nullptr}};
    PlainNotebook plain(table, 1);
    ASSERT_NE(plain.notebook, nullptr);
    EXPECT_FALSE(plain.frame.isVisible());
    EXPECT_EQ(FitNotebookFrameToPages(&plain.frame, table, 1, 545), kNoPageSize);
    EXPECT_EQ(FitNotebookFrameToPages(&plain.frame, table, 1, 999), kNoSuchPage);   // no notebook of that id
    EXPECT_FALSE(plain.frame.isVisible());
}

}  // namespace
