// Lines of a multiple-selection list box by index: which are selected, in list order, and
// selecting them by code (as the Select All button and the tests do).
#pragma once
#include <vector>

class ControlWindow;

// Makes the list of that id take several selected lines, each click toggling one.
void AllowMultipleSelection(ControlWindow& dialog, int listBoxId);

// The indexes of the selected lines, first line first; empty when the list is missing.
std::vector<int> SelectedListLines(const ControlWindow& dialog, int listBoxId);

// The first selected line, or -1 when none is (a current line that is not selected does not
// count).
int FirstSelectedListLine(const ControlWindow& dialog, int listBoxId);

// Selects or deselects one line, leaving the others as they are. 0, or a negative code of
// ControlWindow.
int SelectListLine(ControlWindow& dialog, int listBoxId, int index, bool selected);
