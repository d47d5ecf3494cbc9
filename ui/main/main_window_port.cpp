// The Qt side of the start and the stop: the application, the main window, help, placement
// and the message loop.
#include "ui/main/main_window_port.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cstdio>

#include "engine/store/run_state.h"
#include "platform/pm/help.h"
#include "platform/pm/pm_services.h"
#include "resources/help_panels.h"
#include "ui/controls/entry_controls.h"
#include "ui/main/console_layout.h"
#include "ui/main/console_window.h"
#include "ui/main/main_window.h"

namespace {

QPointer<MainWindow> gMainWindow;

class QtMainWindowPort : public MainWindowPort {
public:
    ~QtMainWindowPort() override {
        SetWindowPlacesReader({});
        delete gMainWindow.data();
        delete ownApplication_;
    }

    int InitializeApplication(int& argc, char** argv) override {
        if (QApplication::instance() == nullptr) {
            // The application keeps a reference to the count, so it lives here.
            argc_ = argc;
            ownApplication_ = new QApplication(argc_, argv);
            argc = argc_;
        }
        return 0;
    }

    void ScreenSize(int16_t* cx, int16_t* cy) override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize size = screen != nullptr ? screen->size() : QSize(800, 600);
        *cx = static_cast<int16_t>(size.width());
        *cy = static_cast<int16_t>(size.height());
    }

    int RegisterCustomControls() override { return ::RegisterCustomControls(); }

    int CreateMainWindow(const char* title) override {
        gMainWindow = new MainWindow(QString::fromUtf8(title));
        SetMainWindowHandle(gMainWindow->Handle());
        SetWindowPlacesReader([this](WindowPlaces* places) { return ReadWindowPlaces(places); });
        return 0;
    }

    // The help viewer is made when a panel is first shown, so it cannot fail here.
    int CreateHelpInstance(const char* /*title*/) override { return HELP_CREATED; }

    void ShowHelpPanel(int panel) override {
        DisplayHelpPanel(panel);
        if (!HasDisplay()) {
            // Nobody sees the viewer: say which panel it opened, as a box would.
            const HelpPanel* found = FindHelpPanel(panel);
            std::fprintf(stderr, "QEL Help: panel %d %s\n", panel, found != nullptr ? found->title.c_str() : "");
            std::fflush(stderr);
        }
    }

    void PlaceMainWindow(int32_t x, int32_t y, int32_t cx, int32_t cy) override {
        if (gMainWindow == nullptr) {
            return;
        }
        // The stored place counts y from the bottom of the screen. A place stored on another
        // screen comes back inside this one's available area, its title bar included.
        int16_t screenCx = 0;
        int16_t screenCy = 0;
        ScreenSize(&screenCx, &screenCy);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, screenCx, screenCy);
        const ConsoleRect area{available.x(), available.y(), available.width(), available.height()};
        const ConsoleRect place = KeepRectInside({x, screenCy - y - cy, cx, cy}, area);
        gMainWindow->setGeometry(place.x, place.y, place.cx, place.cy);
        gMainWindow->showNormal();
        // The decorations are known once it is shown: the frame gives up what they add beyond
        // the screen, and then moves in with them.
        const QRect outer = gMainWindow->frameGeometry();
        const QSize excess(std::max(0, outer.width() - available.width()), std::max(0, outer.height() - available.height()));
        if (!excess.isNull()) gMainWindow->resize(gMainWindow->size() - excess);
        const QRect frame = gMainWindow->frameGeometry();
        const ConsoleRect framed = KeepRectInside({frame.x(), frame.y(), frame.width(), frame.height()}, area);
        gMainWindow->move(frame.topLeft() + QPoint(framed.x - frame.x(), framed.y - frame.y()));
        gMainWindow->raise();
        gMainWindow->activateWindow();
    }

    void MinimizeMainWindow() override {
        if (gMainWindow != nullptr) {
            gMainWindow->showMinimized();
        }
    }

    int RunMessageLoop() override { return QApplication::exec(); }

    void QuitMessageLoop() override { QCoreApplication::exit(0); }

    void DestroyHelpInstance() override { CloseHelpViewer(); }

    void DestroyMainWindow() override {
        SetWindowPlacesReader({});
        SetMainWindowHandle(0);
        delete gMainWindow.data();
    }

private:
    // The places the run-state save keeps: the main window counts y from the bottom of the
    // screen, as PlaceMainWindow takes it back.
    bool ReadWindowPlaces(WindowPlaces* places) {
        if (gMainWindow == nullptr) {
            return false;
        }
        const Qt::WindowStates state = gMainWindow->windowState();
        places->mainWindowRestored = (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
        int16_t screenCx = 0;
        int16_t screenCy = 0;
        ScreenSize(&screenCx, &screenCy);
        const QRect place = gMainWindow->geometry();
        places->mainWindow = {place.x(), screenCy - place.y() - place.height(), place.width(), place.height()};
        // The open consoles, each counted from the bottom of the main client.
        const int32_t clientCy = gMainWindow->ClientSize().height();
        const ConsoleKind consoles[kSavedConsoleCount] = {ConsoleKind::Log, ConsoleKind::Status, ConsoleKind::Running};
        for (int i = 0; i < kSavedConsoleCount; ++i) {
            const ConsoleFrame* frame = gMainWindow->ConsoleFrameOf(consoles[i]);
            places->consoleOpen[i] = gMainWindow->IsConsoleOpen(consoles[i]) && frame != nullptr;
            if (places->consoleOpen[i]) {
                const ConsoleRect rect = frame->FrameRect(clientCy);
                places->console[i] = {rect.x, rect.y, rect.cx, rect.cy};
            }
        }
        return true;
    }

    int argc_ = 0;
    QApplication* ownApplication_ = nullptr;
};

}  // namespace

std::unique_ptr<MainWindowPort> MakeQtMainWindowPort() {
    return std::make_unique<QtMainWindowPort>();
}
