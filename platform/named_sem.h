// Event semaphores that other processes must see: \SEM32\QEL\MAIN, whose existence means that
// the scheduler runs, and the monitoring service's probe semaphore \SEM32\SENTREX.S4.
// The semaphore exists exactly while its holder keeps an OFD write lock on its lock file in the
// runtime directory, so a holder that crashes or is killed leaves nothing behind. The file
// itself is never removed, not even at a clean stop: removing it would let a later holder lock
// a new file while a slower one still locks the old.
#pragma once
#include <string>
#include <string_view>

inline constexpr std::string_view kMainSemName = "\\SEM32\\QEL\\MAIN";

class NamedEventSem {
public:
    NamedEventSem() = default;
    ~NamedEventSem();
    NamedEventSem(NamedEventSem&& other) noexcept;
    NamedEventSem& operator=(NamedEventSem&& other) noexcept;
    NamedEventSem(const NamedEventSem&) = delete;
    NamedEventSem& operator=(const NamedEventSem&) = delete;

    // Creates the semaphore: 0 when this handle now holds it; ERROR_DUPLICATE_NAME (285) when
    // another holder has it (another process, or another handle of this one); a negative code
    // otherwise, with a sentence in *why. A handle that holds a semaphore already gives
    // IPC_BAD_ARGUMENT.
    [[nodiscard]] int create(std::string_view os2Name, std::string* why = nullptr);

    // Gives the semaphore up (it then no longer exists): 0, or IPC_NOT_HELD when the handle
    // holds nothing.
    int close();

    bool isHeld() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Asks whether the semaphore exists, taking nothing (so a probe never races a holder that is
// starting): 1 exists, 0 does not, negative when it cannot be asked (*why says why).
[[nodiscard]] int QueryNamedEventSem(std::string_view os2Name, std::string* why = nullptr);
