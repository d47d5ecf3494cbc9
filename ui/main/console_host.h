// What a console asks of the window it opens in: the size of the client area the consoles share,
// which consoles are open and how many, and the tiling and repainting of them all. The main
// window answers it; the consoles hold this in place of the main window, whose header brings in
// the dialogs and notebooks it opens. Main thread.
#pragma once
#include <QSize>

#include <cstdint>

#include "engine/log/console_lines.h"

// Open consoles (0 to 3), counted by the main window's toggles; the consoles tile by it.
extern int16_t gConsoleCount;

class ConsoleHost {
public:
    // The size of the area the consoles live in.
    virtual QSize ClientSize() const = 0;
    // A console is open while its item in the Console menu is checked.
    virtual bool IsConsoleOpen(ConsoleKind console) const = 0;
    // Every open console takes its tiled place.
    virtual void TileConsoles() = 0;
    virtual void RepaintConsoles() = 0;

protected:
    ~ConsoleHost() = default;
};
