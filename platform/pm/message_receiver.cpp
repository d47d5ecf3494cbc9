// The receivers of user messages and the delivery to them over Qt's event queue (the posts and
// sends of platform/pm/user_message.h). Every receiver has a small port object (a child of its
// window) that the events are posted to; a registry maps handles to receivers under a lock,
// so a post from a worker thread never races the window's destruction: a window that is gone
// is no longer in the registry, and Qt drops the events still queued for its port.
#include "platform/pm/message_receiver.h"

#include "platform/pm/posted_handoff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>
#include <unordered_map>

class UserMessagePort : public QObject {
public:
    UserMessagePort(QObject* owner, MessageReceiver* receiver)
        : QObject(owner), receiver_(receiver) {}
    void Detach() { receiver_ = nullptr; }

protected:
    bool event(QEvent* e) override;

private:
    MessageReceiver* receiver_;
};

namespace {

class UserMessageEvent : public QEvent {
public:
    explicit UserMessageEvent(UserMessage message)
        : QEvent(EventType()), message_(std::move(message)) {}
    const UserMessage& Message() const { return message_; }

    static QEvent::Type EventType() {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

private:
    UserMessage message_;
};

std::mutex gRegistryLock;
std::unordered_map<WindowHandle, MessageReceiver*> gReceivers;
std::atomic<WindowHandle> gNextHandle{1};
std::atomic<WindowHandle> gMainWindow{0};

}  // namespace

bool UserMessagePort::event(QEvent* e) {
    TakeOverPosted(e);   // before the first look at it: it may be a user message from a post
    if (e->type() == UserMessageEvent::EventType()) {
        if (receiver_ != nullptr) {
            receiver_->UserMessageReceived(static_cast<UserMessageEvent*>(e)->Message());
        }
        return true;
    }
    return QObject::event(e);
}

MessageReceiver::MessageReceiver(QObject* owner)
    : handle_(gNextHandle.fetch_add(1)), port_(new UserMessagePort(owner, this)) {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    gReceivers[handle_] = this;
}

MessageReceiver::~MessageReceiver() {
    {
        std::lock_guard<std::mutex> hold(gRegistryLock);
        gReceivers.erase(handle_);
    }
    WindowHandle self = handle_;
    gMainWindow.compare_exchange_strong(self, 0);
    if (port_ != nullptr) {
        // The window may still deliver events while its children go; none reaches us now.
        port_->Detach();
        delete port_.data();
    }
}

int MessageReceiver::PostToSelf(uint32_t msg, uintptr_t mp1, uintptr_t mp2) {
    UserMessage message;
    message.msg = msg;
    message.mp1 = mp1;
    message.mp2 = mp2;
    return PostUserMessage(handle_, std::move(message));
}

int PostUserMessage(WindowHandle window, UserMessage message) {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    auto found = gReceivers.find(window);
    if (found == gReceivers.end() || found->second->port_ == nullptr) {
        return kNoSuchWindow;
    }
    // Under the lock: the receiver cannot leave the registry, so its port is alive.
    auto* event = new UserMessageEvent(std::move(message));
    HandOffPosted(event);
    QCoreApplication::postEvent(found->second->port_.data(), event);
    return 0;
}

int SendUserMessage(WindowHandle window, const UserMessage& message, uintptr_t* answer) {
    MessageReceiver* receiver = nullptr;
    {
        std::lock_guard<std::mutex> hold(gRegistryLock);
        auto found = gReceivers.find(window);
        if (found == gReceivers.end() || found->second->port_ == nullptr) {
            return kNoSuchWindow;
        }
        if (found->second->port_->thread() != QThread::currentThread()) {
            return kNotMainThread;
        }
        receiver = found->second;
    }
    // A window is created and destroyed on its own thread, which is this one: it stays.
    const uintptr_t result = receiver->UserMessageReceived(message);
    if (answer != nullptr) {
        *answer = result;
    }
    return 0;
}

void SetMainWindowHandle(WindowHandle window) {
    gMainWindow.store(window);
}

WindowHandle MainWindowHandle() {
    return gMainWindow.load();
}
