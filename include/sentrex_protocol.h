// The registration protocol of the Sentrex monitoring service, shared by the scheduler's client
// and the test stand-in of the service: the 256-byte registration record, the names of the
// service's objects and of a client's own, the operations, the flag bits the client checks and
// the acknowledgement text by which the service recognises a genuine client.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "include/layout_assert.h"

// The operations of RegisterWithSentrex.
inline constexpr int32_t SX_REGISTER = 1;
inline constexpr int32_t SX_DEREGISTER = 2;

// Text fields hold NUL-terminated text; the rest of a field is blank, as is the whole record
// before it is filled.
struct SentrexRegistration {
    char registrationId[12];     // 0
    char workingDirectory[64];   // 12
    char parameters[64];         // 76
    char programPath[72];        // 140
    char title[36];              // 212
    uint32_t flags;              // 248
    int32_t result;              // 252: a return code the client stores for the service probe
};
QEL_LAYOUT_ASSERT(sizeof(SentrexRegistration) == 256);
QEL_LAYOUT_ASSERT(offsetof(SentrexRegistration, registrationId) == 0);
QEL_LAYOUT_ASSERT(offsetof(SentrexRegistration, workingDirectory) == 12);
QEL_LAYOUT_ASSERT(offsetof(SentrexRegistration, parameters) == 76);
QEL_LAYOUT_ASSERT(offsetof(SentrexRegistration, programPath) == 140);
QEL_LAYOUT_ASSERT(offsetof(SentrexRegistration, title) == 212);
QEL_LAYOUT_ASSERT(offsetof(SentrexRegistration, flags) == 248);
QEL_LAYOUT_ASSERT(offsetof(SentrexRegistration, result) == 252);

inline constexpr size_t kSentrexRecordSize = sizeof(SentrexRegistration);
// The longest reply of the transaction and message on the client's own pipe that is read.
inline constexpr size_t kSentrexReplyMax = 256;

// Flag word: bit 31 asks the client for diagnostics on standard output; the others are the
// service's. Pairs that exclude each other, and the group of which at most one may be set.
inline constexpr uint32_t SX_FLAG_DIAGNOSTICS = 0x80000000u;
inline constexpr uint32_t SX_FLAG_EXCLUSIVE_PAIRS[3] = {0x04u | 0x08u, 0x8000u | 0x10000u,
                                                        0x80000u | 0x100000u};
inline constexpr uint32_t SX_FLAG_SINGLE_GROUP = 0x3FE0u;   // bits 5 to 13

// What the scheduler registers with.
inline constexpr std::string_view kSentrexQelId = "QEL4OS2v210";
inline constexpr uint32_t kSentrexQelFlags = 0x80000090u;
inline constexpr std::string_view kSentrexQelProgram = "QEL.EXE";

// The service's objects: the probe semaphore exists while the service runs; its pipe answers
// one registration transaction at a time.
inline constexpr std::string_view kSentrexProbeSemName = "\\SEM32\\SENTREX.S4";
inline constexpr std::string_view kSentrexPipeName = "\\PIPE\\SENTREX.P";

// A client's own objects end with its registration id: a mutex it holds for as long as the
// registration lasts, and a pipe the service connects to once during the registration.
inline std::string SentrexClientMutexName(std::string_view id) {
    return "\\SEM32\\SX\\" + std::string(id);
}
inline std::string SentrexClientPipeName(std::string_view id) {
    return "\\PIPE\\SX\\" + std::string(id);
}

// Written on the service's pipe after the transaction, 20 characters and their NUL (21 bytes).
inline constexpr char kSentrexAckText[] = "SENTREX CLIENT READY";
inline constexpr size_t kSentrexAckSize = sizeof kSentrexAckText;
QEL_LAYOUT_ASSERT(kSentrexAckSize == 21);
