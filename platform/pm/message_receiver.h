// The receiving side of user messages: a window class derives from MessageReceiver next to
// its Qt base and handles its messages in one function, as in
//     uintptr_t UserMessageReceived(const UserMessage& m) override {
//         switch (m.msg) { case UM_INIT: ...; }
//     }
#pragma once
#include <QPointer>

#include "platform/pm/user_message.h"

class QObject;
class UserMessagePort;

class MessageReceiver {
public:
    // owner: the window (a QObject on the main thread) whose messages these are.
    explicit MessageReceiver(QObject* owner);
    virtual ~MessageReceiver();
    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    // The handle other code posts to; unique for the life of the process.
    WindowHandle Handle() const { return handle_; }

    // Posts a message to this window itself (the deferred set-up: UM_INIT).
    int PostToSelf(uint32_t msg, uintptr_t mp1 = 0, uintptr_t mp2 = 0);

protected:
    // Called on the main thread for every message posted or sent to the window; the answer
    // goes back to a sender.
    virtual uintptr_t UserMessageReceived(const UserMessage& message) = 0;

private:
    friend class UserMessagePort;
    friend int PostUserMessage(WindowHandle, UserMessage);
    friend int SendUserMessage(WindowHandle, const UserMessage&, uintptr_t*);
    WindowHandle handle_ = 0;
    QPointer<UserMessagePort> port_;
};
