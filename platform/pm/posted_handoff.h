// What Qt's event queue orders, told to ThreadSanitizer. Qt hands a posted event from the
// thread that posts it to the thread that handles it under a lock of its own, in libraries
// built without the sanitizer, so the sanitizer would take everything the poster wrote into
// the event, and everything the handler reads of it, for a race. The poster calls
// HandOffPosted just before it posts, the handler TakeOverPosted before it reads the event;
// the sanitizer then sees the order the queue gives them. Outside a ThreadSanitizer build
// these do nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

// `at` names the hand-off: the event itself, or a place that stands for a thread's queue.
inline void HandOffPosted([[maybe_unused]] void* at) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(at);
#endif
}

inline void TakeOverPosted([[maybe_unused]] void* at) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(at);
#endif
}

// Qt makes the event of a queued functor inside its own call, after the poster's hand-off;
// the poster's reads and writes in this scope (of that fresh event) are not recorded, so the
// handler's first reads of it, before it can take the hand-off over, are not taken for a race.
class UnrecordedPosting {
public:
    UnrecordedPosting() {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_begin();
#endif
    }
    ~UnrecordedPosting() {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_end();
#endif
    }
    UnrecordedPosting(const UnrecordedPosting&) = delete;
    UnrecordedPosting& operator=(const UnrecordedPosting&) = delete;
};
