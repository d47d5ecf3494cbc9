// A mutex semaphore that other processes must be able to see (the monitoring-service client's
// \SEM32\SX\<id>, created owned and held for as long as the registration lasts). Mutexes used
// only inside the process are std::mutex.
// The lock file carries two locks: byte 0 is held by the creating handle while the mutex exists
// (so a second create gives 285), byte 1 by the handle that owns it. Both go away with their
// process, however it ends.
#pragma once
#include <string>
#include <string_view>

class NamedMutexSem {
public:
    NamedMutexSem() = default;
    ~NamedMutexSem();
    NamedMutexSem(NamedMutexSem&& other) noexcept;
    NamedMutexSem& operator=(NamedMutexSem&& other) noexcept;
    NamedMutexSem(const NamedMutexSem&) = delete;
    NamedMutexSem& operator=(const NamedMutexSem&) = delete;

    // Creates the mutex, owned by this handle when owned is set: 0, ERROR_DUPLICATE_NAME (285)
    // when it exists already, a negative code otherwise (*why says why).
    [[nodiscard]] int create(std::string_view os2Name, bool owned, std::string* why = nullptr);

    // Takes ownership, waiting at most timeoutMs (0: do not wait): 0, IPC_TIMEOUT, or a
    // negative code. Requests by the owning handle nest and need as many releases.
    [[nodiscard]] int request(int timeoutMs);

    // Gives one level of ownership back: 0, or IPC_NOT_OWNER.
    int release();

    // Ends the mutex (releasing any ownership): 0, or IPC_NOT_HELD for an empty handle.
    int close();

    bool isOwned() const { return ownCount_ > 0; }

private:
    int fd_ = -1;
    int ownCount_ = 0;
};

// What another process sees of a mutex, taking nothing: *exists and *owned are set, the
// result is 0, or negative when it cannot be asked.
[[nodiscard]] int QueryNamedMutexSem(std::string_view os2Name, bool* exists, bool* owned,
                                     std::string* why = nullptr);
