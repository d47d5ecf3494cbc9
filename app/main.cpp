// qel: the resident scheduler.
#include <cstdio>
#include <cstdlib>

#include "engine/qel.h"
#include "ui/main/main_window_port.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Without a display (neither an X nor a Wayland one) and no platform asked for, the toolkit
// would end the program at its start; the scheduler runs headless instead, on Qt's offscreen
// platform, and says so.
void ChooseOffscreenWithoutDisplay() {
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) {
        return;
    }
    std::fprintf(stderr, "No display found: starting qel on Qt's offscreen platform (no windows are shown).\n");
    std::fflush(stderr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

int main(int argc, char** argv) {
    ChooseOffscreenWithoutDisplay();
    std::unique_ptr<MainWindowPort> window = MakeQtMainWindowPort();
    return ProcessExitStatus(QelMain(argc, argv, *window));
}
