// The help manager without Qt: shows a help panel by its number in the program's one help
// viewer window. Main thread.
#pragma once

constexpr int kHelpPanelMissing = -1;   // no such panel: the viewer says so
constexpr int kHelpNotShown = -2;       // called from a thread that cannot show windows

// Opens (or raises) the help viewer on the panel. Returns 0, or one of the codes above.
int DisplayHelpPanel(int panel);

// The panel the viewer shows, or -1 while there is no viewer.
int DisplayedHelpPanel();

// Closes the viewer (at the end of the program).
void CloseHelpViewer();
