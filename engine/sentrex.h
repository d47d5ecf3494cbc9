// The client of the Sentrex monitoring service: the scheduler registers with the service at
// start when it runs, holds its own mutex for as long as the registration lasts and releases
// it at the stop; an exit-list routine cleans up when the process ends still registered.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "include/sentrex_protocol.h"
#include "platform/lock_mutex.h"
#include "platform/seqpacket_pipe.h"

// Results of RegisterWithSentrex.
inline constexpr int32_t SX_RC_OK = 0;
inline constexpr int32_t SX_RC_NOT_ACTIVE = 1;          // the service is not running
inline constexpr int32_t SX_RC_PROBE_FAILED = -22;      // the probe could not be made
inline constexpr int32_t SX_RC_BAD_FLAGS = -18;         // the flag word is inconsistent
inline constexpr int32_t SX_RC_PIPE_FAILED = -3;        // a pipe could not be opened, used or closed
inline constexpr int32_t SX_RC_MUTEX_FAILED = -26;      // the own mutex could not be created
inline constexpr int32_t SX_RC_CONNECT_FAILED = -4;     // the service never opened the own pipe
inline constexpr int32_t SX_RC_READ_FAILED = -25;       // nothing could be read from the own pipe
inline constexpr int32_t SX_RC_DISCONNECT_FAILED = -9;  // the own pipe could not be disconnected

// How long all waits on the service of one registration may take together.
inline constexpr int32_t kSentrexWaitBoundMs = 10000;

// One registered process. Allocated with AllocMemory and kept in gSentrexClients, appended at
// the end.
struct SentrexClientContext {
    int32_t processId = 0;
    std::string mutexName;
    NamedPipe ownPipe;
    NamedPipe servicePipe;       // open only during the registration
    NamedMutexSem mutex;
    bool diagnostics = false;    // bit 31 of the flag word
    SentrexRegistration registration{};
    SentrexClientContext* next = nullptr;
    SentrexClientContext* previous = nullptr;
};

extern SentrexClientContext* gSentrexClients;

// The registration the scheduler sends, filled at start by FillSentrexRecord.
extern SentrexRegistration gSentrexRecord;

// Fills a registration as the scheduler sends it: blanks throughout, the id "QEL4OS2v210", the
// absolute current directory, empty parameters, the real path of the running program, the
// title and the flags 0x80000090. Texts longer than their fields are cut to fit.
void FillSentrexRecord(SentrexRegistration& record, std::string_view title);

// Stores text in a field of the registration: NUL-terminated within the field, the rest of the
// field left as it is (blank in a filled record). Returns false when the text had to be cut.
template <size_t N>
bool SetSentrexText(char (&field)[N], std::string_view text);

// SX_REGISTER registers, SX_DEREGISTER releases the registration, any other operation only
// probes. Returns one of the SX_RC_ codes; the probe's return code is stored in the record's
// result field when the result is SX_RC_NOT_ACTIVE or SX_RC_PROBE_FAILED. A null record gives
// SX_RC_PROBE_FAILED.
[[nodiscard]] int32_t RegisterWithSentrex(int32_t operation, SentrexRegistration* registration);

// 0 when the flag word is consistent, else SX_RC_BAD_FLAGS.
int32_t CheckSentrexFlags(uint32_t flags);

// The exit-list routine: with reason 0 (a normal end) it closes the own pipe and releases and
// closes the own mutex; for every reason it unlinks and frees this process's context.
void SentrexExitRoutine(int32_t reason);

// Whether SentrexExitRoutine is on the exit list (a registration is in force).
bool SentrexExitRoutineListed();

// Shortens the bound of the waits on the service (0 restores kSentrexWaitBoundMs).
void SetSentrexWaitBoundForTesting(int32_t boundMs);

template <size_t N>
bool SetSentrexText(char (&field)[N], std::string_view text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (size_t i = 0; i < n; ++i) {
        field[i] = text[i];
    }
    field[n] = '\0';
    return n == text.size();
}
