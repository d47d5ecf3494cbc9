// QELREORG: copies QEL.DAT of the current directory to QEL.DA2 without its free records.
#include <cstdio>
#include <cstdlib>

#include "datatools/common/tool_file.h"
#include "datatools/qelreorg/reorganise.h"

namespace {
void CloseAtExit() { qelreorg::CloseReorgFiles(); }
}  // namespace

int main() {
    std::atexit(CloseAtExit);
    int32_t result = qelreorg::RunReorganisation(".", stdout);
    // Closed here as well, so that a failed close still reaches the exit code; the exit-list
    // routine then finds nothing open.
    if (qelreorg::CloseReorgFiles() != 0) result = 1;
    return qeltools::ExitStatusFor(result);
}
