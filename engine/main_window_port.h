// What the start, the stop and the close steps need of the windows: the application, the
// main window and its help, placement, the message loop and its end. The windows themselves
// live in ui/; the engine sees only this interface, so it includes no Qt.
#pragma once
#include <cstdint>

// Results of CreateHelpInstance.
constexpr int HELP_CREATED = 0;
constexpr int HELP_NOT_CREATED = 1;      // "Help Not Available"
constexpr int HELP_REPORTED_ERROR = 2;   // "Help Terminated Due To Error"

class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    // Sets up the application (Presentation Manager) and the main thread's message queue.
    // Returns 0: an application that cannot be made ends the process.
    virtual int InitializeApplication(int& argc, char** argv) = 0;

    // The screen size in pixels.
    virtual void ScreenSize(int16_t* cx, int16_t* cy) = 0;

    // Registers the custom entry controls: 0, or a negative code when they cannot be had.
    [[nodiscard]] virtual int RegisterCustomControls() = 0;

    // Creates the main window (frame, menu, client area) with its title, not yet shown.
    // Returns 0: a window that cannot be made ends the process.
    virtual int CreateMainWindow(const char* title) = 0;

    // Creates the help instance: HELP_CREATED, HELP_NOT_CREATED or HELP_REPORTED_ERROR.
    virtual int CreateHelpInstance(const char* title) = 0;

    // Shows a help panel by its number.
    virtual void ShowHelpPanel(int panel) = 0;

    // Places the main window on top, restored, activated and shown.
    virtual void PlaceMainWindow(int32_t x, int32_t y, int32_t cx, int32_t cy) = 0;

    // Minimises the main window (the system command).
    virtual void MinimizeMainWindow() = 0;

    // Runs the message loop until QuitMessageLoop; returns its result.
    virtual int RunMessageLoop() = 0;

    // Ends the message loop (WM_QUIT to the main window's queue). Main thread.
    virtual void QuitMessageLoop() = 0;

    // The close steps: the help instance, then the main window and the application.
    virtual void DestroyHelpInstance() = 0;
    virtual void DestroyMainWindow() = 0;
};
