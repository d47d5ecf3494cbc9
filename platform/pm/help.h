// The help manager without Qt: shows a help panel by its number in the program's one help
// viewer window. Main thread.
#pragma once

constexpr int kHelpPanelMissing = -1;   // no such panel: the viewer says so
constexpr int kHelpNotShown = -2;       // called from a thread that cannot show windows

// Opens (or raises) the help viewer on the panel. Returns 0, or one of the codes above.
int DisplayHelpPanel(int panel);

// Opens (or raises) the help viewer on the help index: every panel's title, in alphabetical
// order, each opening its panel when chosen.
void DisplayHelpIndex();

// The panel the viewer shows (kHelpIndexShown for the index), or -1 while there is no viewer.
constexpr int kHelpIndexShown = 0x10000;
int DisplayedHelpPanel();

// Closes the viewer (at the end of the program).
void CloseHelpViewer();
