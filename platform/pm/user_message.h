// Window messages without Qt: any thread posts a user message (WM_USER + n) to a window by
// its handle; the main thread may also send one, which calls the window at once. The windows
// themselves derive from MessageReceiver (platform/pm/message_receiver.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "include/user_messages.h"

// A window that receives user messages, as known to code without Qt. 0 names no window.
using WindowHandle = uint32_t;

struct UserMessage {
    uint32_t msg = 0;
    uintptr_t mp1 = 0;
    uintptr_t mp2 = 0;
    std::string text;   // a text the message owns (UM_SHOW_MESSAGE), freed with the message
};

constexpr int kNoSuchWindow = -1;      // the handle names no window (or it is gone)
constexpr int kNotMainThread = -2;     // a send from a thread other than the window's

// Queues the message for the window; it is handled on the window's (the main) thread.
// Safe from any thread; never waits. Returns 0, or kNoSuchWindow.
// A message for a window that is gone has nothing left to do, so a sender may drop the result.
int PostUserMessage(WindowHandle window, UserMessage message);

// Handles the message at once on the calling thread, which must be the window's own (the
// main thread), and stores the window's answer in *answer (when given). Returns 0,
// kNoSuchWindow, or kNotMainThread when called from another thread.
int SendUserMessage(WindowHandle window, const UserMessage& message, uintptr_t* answer = nullptr);

// The main window, which takes UM_SHOW_MESSAGE: set by the main window when it is created,
// and back to 0 when it goes.
void SetMainWindowHandle(WindowHandle window);
WindowHandle MainWindowHandle();

// Asks the main window, from any thread, to show the text in an error box (isError) or a
// warning box (UM_SHOW_MESSAGE; the text is copied). Without a main window the box cannot
// appear: its title and text go to standard error as one line and kNoSuchWindow is returned.
int PostMessageBoxRequest(const char* text, bool isError);

// Whether the caller runs on the thread of the windows (the application's main thread).
bool IsWindowThread();

// Whether the caller runs inside the message loop of its thread (so that a message posted now
// will be handled once the caller returns to it).
bool InMessageLoop();

// Queues work to run on the thread of the windows, from any thread, without waiting for it;
// a thread that needs an answer (of a box, say) has the work post it back as a message.
// Returns 0, or kNoSuchWindow when there is no application to run it.
[[nodiscard]] int RunOnWindowThread(std::function<void()> work);
