// Registration with the Sentrex monitoring service and its release: the probe, the
// transaction on the service's pipe, the client's own mutex and pipe, and the exit-list
// routine that cleans up a process that ends still registered.
#include "engine/sentrex.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "engine/store/lists.h"
#include "platform/ipc_codes.h"
#include "platform/named_sem.h"

extern char** environ;

SentrexClientContext* gSentrexClients = nullptr;
SentrexRegistration gSentrexRecord{};

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int32_t> gWaitBoundMs{kSentrexWaitBoundMs};

// The exit list of this process holds SentrexExitRoutine while gExitRoutineListed is set; the
// trampoline is handed to atexit once, since atexit cannot take a routine off again.
std::atomic<bool> gExitRoutineListed{false};
std::atomic<bool> gTrampolineInstalled{false};

void RunSentrexExitList() {
    if (gExitRoutineListed.exchange(false)) {
        SentrexExitRoutine(0);
    }
}

void AddExitRoutine() {
    if (!gTrampolineInstalled.exchange(true)) {
        std::atexit(RunSentrexExitList);
    }
    gExitRoutineListed = true;
}

void RemoveExitRoutine() {
    gExitRoutineListed = false;
}

// Diagnostics go to standard output, one line each, only when the registration asks for them.
void Diagnostic(const SentrexClientContext* context, const char* format, long value) {
    if (context == nullptr || !context->diagnostics) {
        return;
    }
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

void DiagnosticText(const SentrexClientContext* context, const char* label, const std::string& text) {
    if (context == nullptr || !context->diagnostics) {
        return;
    }
    std::printf("%s%s\n", label, text.c_str());
    std::fflush(stdout);
}

// The process's command line, its words separated by blanks.
std::string CommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!line.empty() && line.back() == '\0') {
        line.pop_back();
    }
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// The name of the first environment string; its value may hold a secret and is never shown.
std::string FirstEnvironmentName() {
    if (environ == nullptr || environ[0] == nullptr) {
        return std::string();
    }
    const char* entry = environ[0];
    const char* equals = std::strchr(entry, '=');
    return equals != nullptr ? std::string(entry, equals) : std::string(entry);
}

SentrexClientContext* FindOwnContext() {
    const int32_t pid = static_cast<int32_t>(getpid());
    for (SentrexClientContext* context = gSentrexClients; context != nullptr; context = context->next) {
        if (context->processId == pid) {
            return context;
        }
    }
    return nullptr;
}

void AppendContext(SentrexClientContext* context) {
    context->next = nullptr;
    context->previous = nullptr;
    if (gSentrexClients == nullptr) {
        gSentrexClients = context;
        return;
    }
    SentrexClientContext* last = gSentrexClients;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = context;
    context->previous = last;
}

void UnlinkContext(SentrexClientContext* context) {
    if (context->previous != nullptr) {
        context->previous->next = context->next;
    } else {
        gSentrexClients = context->next;
    }
    if (context->next != nullptr) {
        context->next->previous = context->previous;
    }
    context->next = nullptr;
    context->previous = nullptr;
}

void FreeContext(SentrexClientContext* context) {
    context->~SentrexClientContext();
    FreeMemory(context);
}

// The service runs while its probe semaphore exists. Asking takes nothing, so there is nothing
// to close and the close's return code stored for a missing service is 0.
int32_t ProbeService(SentrexRegistration* registration) {
    const int rc = QueryNamedEventSem(kSentrexProbeSemName);
    if (rc == 1) {
        return SX_RC_OK;
    }
    if (rc == 0) {
        registration->result = 0;
        return SX_RC_NOT_ACTIVE;
    }
    registration->result = rc;
    return SX_RC_PROBE_FAILED;
}

// What is left of the bound of one registration's waits.
class WaitBudget {
public:
    WaitBudget() : deadline_(Clock::now() + std::chrono::milliseconds(gWaitBoundMs.load())) {}
    int left() const {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        return static_cast<int>(std::max<long long>(ms, 0));
    }

private:
    Clock::time_point deadline_;
};

// Undoes a registration that failed in one of its steps with the service.
int32_t AbandonRegistration(SentrexClientContext* context, int32_t result) {
    RemoveExitRoutine();
    UnlinkContext(context);
    FreeContext(context);   // closes whatever of the pipes and the mutex is open
    return result;
}

int32_t Register(SentrexRegistration* registration) {
    // Flags that contradict each other are refused before anything is made.
    if (CheckSentrexFlags(registration->flags) != 0) {
        return SX_RC_BAD_FLAGS;
    }
    // Every text ends within its field, so nothing later reads past one; the result starts
    // clear.
    registration->workingDirectory[sizeof registration->workingDirectory - 1] = '\0';
    registration->parameters[sizeof registration->parameters - 1] = '\0';
    registration->programPath[sizeof registration->programPath - 1] = '\0';
    registration->title[sizeof registration->title - 1] = '\0';
    registration->result = 0;

    // The context of this process, in the list from here on so that the exit routine finds it.
    void* block = AllocMemory(sizeof(SentrexClientContext));
    if (block == nullptr) {
        return SX_RC_PIPE_FAILED;   // AllocMemory has reported it
    }
    auto* context = new (block) SentrexClientContext{};
    context->processId = static_cast<int32_t>(getpid());
    context->diagnostics = (registration->flags & SX_FLAG_DIAGNOSTICS) != 0;
    context->registration = *registration;
    DiagnosticText(context, "pPIB->pib_pchcmd: ", CommandLine());
    DiagnosticText(context, "pPIB->pib_pchenv: ", FirstEnvironmentName());
    AppendContext(context);

    // From here on an end of the process releases what the registration holds.
    AddExitRoutine();

    const WaitBudget budget;
    const std::string_view id(registration->registrationId,
                              strnlen(registration->registrationId, sizeof registration->registrationId));
    // The service's pipe, where the registration is sent.
    int rc = context->servicePipe.open(kSentrexPipeName, budget.left());
    if (rc != 0) {
        Diagnostic(context, "Open Name Pipe RC: %ld", rc);
        return AbandonRegistration(context, SX_RC_PIPE_FAILED);
    }
    // The own mutex, owned from its creation and held while the registration lasts. Holding it
    // also makes this process the only one that may replace a socket file a crash left at the
    // own pipe's name.
    context->mutexName = SentrexClientMutexName(id);
    rc = context->mutex.create(context->mutexName, true);
    if (rc != 0) {
        Diagnostic(context, "Create Mutex Sema4 RC: %ld", rc);
        return AbandonRegistration(context, SX_RC_MUTEX_FAILED);
    }
    // The own pipe, which the service opens once it has the registration.
    rc = context->ownPipe.create(SentrexClientPipeName(id));
    if (rc != 0) {
        return AbandonRegistration(context, SX_RC_PIPE_FAILED);
    }
    // The registration goes to the service; the reply's content is not examined.
    char reply[kSentrexReplyMax];
    size_t received = 0;
    rc = context->servicePipe.transact(registration, sizeof *registration, reply, sizeof reply, &received,
                                       budget.left());
    if (rc != 0) {
        Diagnostic(context, "Transact With Name Pipe RC: %ld", rc);
        Diagnostic(context, "Bytes Read From Name Pipe RC: %ld", static_cast<long>(received));
        return AbandonRegistration(context, SX_RC_PIPE_FAILED);
    }
    // The acknowledgement, with its terminating NUL.
    rc = context->servicePipe.write(kSentrexAckText, kSentrexAckSize, budget.left());
    if (rc != 0) {
        Diagnostic(context, "Write to Name Pipe RC: %ld", rc);
        Diagnostic(context, "Bytes Written to Name Pipe RC: %ld", 0);
        return AbandonRegistration(context, SX_RC_PIPE_FAILED);
    }
    // The service's pipe is done with; the rest goes over the own pipe.
    rc = context->servicePipe.close();
    if (rc != 0) {
        Diagnostic(context, "Close Named Pipe RC: %ld", rc);
        return AbandonRegistration(context, SX_RC_PIPE_FAILED);
    }
    // The service opens the own pipe once.
    rc = context->ownPipe.connect(budget.left());
    if (rc != 0) {
        return AbandonRegistration(context, SX_RC_CONNECT_FAILED);
    }
    // Its message is read and not examined; a service that has hung up already after
    // writing nothing reads as an end of file.
    rc = context->ownPipe.read(reply, sizeof reply, &received, budget.left());
    if (rc != 0 && rc != IPC_PEER_GONE) {
        return AbandonRegistration(context, SX_RC_READ_FAILED);
    }
    // The service holds the registration by now, so a failed disconnect undoes nothing: the
    // pipe stays open, the mutex owned and the context listed, for the exit routine to release.
    if (context->ownPipe.disconnect() != 0) {
        return SX_RC_DISCONNECT_FAILED;
    }
    // The context stays in the list and the mutex stays owned while the registration lasts.
    context->ownPipe.close();
    return SX_RC_OK;
}

int32_t Deregister() {
    SentrexClientContext* context = FindOwnContext();
    if (context == nullptr) {
        return SX_RC_OK;
    }
    if (context->mutex.isOwned()) {
        context->mutex.release();
    }
    RemoveExitRoutine();
    // The context and the mutex handle stay to the end of the process.
    return SX_RC_OK;
}

}  // namespace

void FillSentrexRecord(SentrexRegistration& record, std::string_view title) {
    std::memset(&record, ' ', sizeof record);
    SetSentrexText(record.registrationId, kSentrexQelId);
    char directory[4096];
    const std::string cwd = getcwd(directory, sizeof directory) != nullptr ? directory : "";
    SetSentrexText(record.workingDirectory, cwd);
    SetSentrexText(record.parameters, "");
    char program[4096];
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    SetSentrexText(record.programPath, n > 0 ? std::string_view(program, static_cast<size_t>(n))
                                             : std::string_view());
    SetSentrexText(record.title, title);
    record.flags = kSentrexQelFlags;
    record.result = 0;
}

int32_t CheckSentrexFlags(uint32_t flags) {
    for (const uint32_t pair : SX_FLAG_EXCLUSIVE_PAIRS) {
        if ((flags & pair) == pair) {
            return SX_RC_BAD_FLAGS;
        }
    }
    const uint32_t group = flags & SX_FLAG_SINGLE_GROUP;
    if ((group & (group - 1)) != 0) {   // two or more bits of the group
        return SX_RC_BAD_FLAGS;
    }
    return 0;
}

int32_t RegisterWithSentrex(int32_t operation, SentrexRegistration* registration) {
    if (registration == nullptr) {
        return SX_RC_PROBE_FAILED;
    }
    const int32_t probe = ProbeService(registration);
    if (probe != SX_RC_OK) {
        return probe;
    }
    switch (operation) {
    case SX_REGISTER: return Register(registration);
    case SX_DEREGISTER: return Deregister();
    default: return SX_RC_OK;
    }
}

void SentrexExitRoutine(int32_t reason) {
    SentrexClientContext* context = FindOwnContext();
    if (context != nullptr) {
        if (reason == 0) {
            if (context->ownPipe.isOwner() || context->ownPipe.isConnected()) {
                const int rc = context->ownPipe.close();
                if (rc != 0) {
                    Diagnostic(context, "Close Named Pipe RC: %ld", rc);
                }
            }
            if (context->mutex.isOwned()) {
                const int rc = context->mutex.release();
                if (rc != 0) {
                    Diagnostic(context, "  Release Mutex Sema4 RC: %ld", rc);
                }
            }
            if (!context->mutexName.empty()) {
                const int rc = context->mutex.close();
                if (rc != 0 && rc != IPC_NOT_HELD) {
                    Diagnostic(context, "  Close Mutex Sema4 RC: %ld", rc);
                }
            }
        }
        UnlinkContext(context);
        FreeContext(context);
    }
    // This routine is done: exit processing goes on with the next routine of the list.
    RemoveExitRoutine();
}

bool SentrexExitRoutineListed() {
    return gExitRoutineListed.load();
}

void SetSentrexWaitBoundForTesting(int32_t boundMs) {
    gWaitBoundMs = boundMs > 0 ? boundMs : kSentrexWaitBoundMs;
}
