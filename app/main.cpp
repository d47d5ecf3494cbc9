// qel: the resident scheduler.
#include "engine/qel.h"
#include "ui/main/main_window_port.h"

int main(int argc, char** argv) {
    // Held here so that the window port outlives QelMain, which gets a reference.
    std::unique_ptr<MainWindowPort> window = MakeQtMainWindowPort();
    return ProcessExitStatus(QelMain(argc, argv, *window));
}
