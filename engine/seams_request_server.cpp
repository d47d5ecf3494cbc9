// Seam for the request server: it reads the input queue, answers the stop request by asking
// the main window to stop (UM_STOP) and every other request with RC_UNKNOWN_REQUEST, and ends
// at the stop's empty element. Delete this file when the request server is built.
#include "engine/engine_state.h"
#include "engine/seams.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "include/user_messages.h"
#include "platform/input_queue.h"
#include "platform/pm/user_message.h"

void RequestServerThread(StopSignal& /*stop*/) {
    while (gInputQueue != nullptr) {
        QueueElement element;
        if (gInputQueue->read(element) != 0 || gShuttingDown) {
            return;
        }
        if (!element.block) {
            continue;
        }
        if (element.block->requestCode == REQ_STOP) {
            UserMessage stop;
            stop.msg = UM_STOP;
            PostUserMessage(MainWindowHandle(), std::move(stop));
            gInputQueue->answer(element, 0);
        } else {
            gInputQueue->answer(element, RC_UNKNOWN_REQUEST);
        }
    }
}
