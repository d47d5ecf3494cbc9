// Texts of the named-object layer's result codes, for error reports and test messages.
#include "platform/ipc_codes.h"

#include <cstring>

// Named codes are matched first, then a value from -1 to -4095 is read as a negated errno, so -13
// gives the system's text for errno 13. The result is a constant string that the caller must not
// free, and it is never null.
const char* IpcResultText(int rc) {
    switch (rc) {
        case 0: return "success";
        case ERROR_DUPLICATE_NAME: return "duplicate name";
        case IPC_RUNTIME_DIR_REFUSED: return "runtime directory refused";
        case IPC_NAME_INVALID: return "invalid object name";
        case IPC_PATH_TOO_LONG: return "socket path too long";
        case IPC_CLOSED: return "closed";
        case IPC_TIMEOUT: return "timed out";
        case IPC_NOT_HELD: return "handle holds nothing";
        case IPC_BAD_ARGUMENT: return "argument out of range";
        case IPC_BAD_MESSAGE: return "malformed message";
        case IPC_PEER_GONE: return "the other end hung up";
        case IPC_BUSY: return "pipe busy";
        case IPC_NOT_OWNER: return "not the owner";
        case IPC_MESSAGE_TRUNCATED: return "message longer than the buffer";
        case IPC_SEAL_FAILED: return "the request block could not be sealed";
        default: break;
    }
    // The IPC_ codes lie in this range too, so one without a case above would be looked up as an
    // errno.
    if (rc < 0 && rc > -4096) {
        const char* text = strerrordesc_np(-rc);
        if (text) return text;
    }
    return "unknown result";
}
