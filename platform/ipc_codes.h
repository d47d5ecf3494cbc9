// Result codes of the named-object layer: the runtime directory, lock-file semaphores and
// mutexes, the input queue, the request client and the named pipes.
// 0 is success. A failing system call gives its errno negated (-13 for EACCES); the layer's own
// failures are the IPC_ codes below, far from any errno. One OS/2 code is kept as it is.
#pragma once

// Creating a named object that another holder already has. The system's logic tests for this
// number: the single-instance test at start-up ("QEL Already Active."), the library's test
// that the scheduler runs, and the probe for the monitoring service.
inline constexpr int ERROR_DUPLICATE_NAME = 285;

inline constexpr int IPC_RUNTIME_DIR_REFUSED = -1001;  // missing, foreign or open to others
inline constexpr int IPC_NAME_INVALID = -1002;         // not a usable object name
inline constexpr int IPC_PATH_TOO_LONG = -1003;        // socket path over 107 bytes
inline constexpr int IPC_CLOSED = -1004;               // the queue or pipe was closed
inline constexpr int IPC_TIMEOUT = -1005;              // a bounded wait ran out
inline constexpr int IPC_NOT_HELD = -1006;             // a handle that holds nothing
inline constexpr int IPC_BAD_ARGUMENT = -1007;         // an argument out of its range
inline constexpr int IPC_BAD_MESSAGE = -1008;          // a received message failed its checks
inline constexpr int IPC_PEER_GONE = -1009;            // the other end hung up
inline constexpr int IPC_BUSY = -1010;                 // a pipe of that name is listening
inline constexpr int IPC_NOT_OWNER = -1011;            // release of a mutex this handle lacks
inline constexpr int IPC_MESSAGE_TRUNCATED = -1012;    // a message longer than the buffer
inline constexpr int IPC_SEAL_FAILED = -1013;          // a request block could not be sealed

// A short English text for a result code of this layer (or of errno), for error reports.
const char* IpcResultText(int rc);
