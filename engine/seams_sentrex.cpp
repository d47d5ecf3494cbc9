// Seam for the monitoring-service client: the service is never found, so the start logs
// "Sentrex Not Active" (with its warning unless suppressed) and the stop releases nothing.
// Delete this file when engine/sentrex.cpp brings RegisterWithSentrex.
#include "engine/seams.h"

int32_t RegisterWithSentrex(int32_t /*operation*/) {
    return 1;
}
