// Selection of several lines in a list box by index.
#include "ui/controls/list_selection.h"

#include <QListWidget>

#include "platform/pm/control_window.h"

// Finds the list widget by its id and works on its rows by index, with missing lists ignored,
// reported as empty or answered with a negative code.
void AllowMultipleSelection(ControlWindow& dialog, int listBoxId) {
    if (auto* list = dialog.ControlAs<QListWidget>(listBoxId)) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    }
}

std::vector<int> SelectedListLines(const ControlWindow& dialog, int listBoxId) {
    std::vector<int> lines;
    const auto* list = dialog.ControlAs<QListWidget>(listBoxId);
    if (list == nullptr) {
        return lines;
    }
    // Going up by row keeps the result ascending, which FirstSelectedListLine relies on when it
    // takes the front.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected()) {
            lines.push_back(row);
        }
    }
    return lines;
}

int FirstSelectedListLine(const ControlWindow& dialog, int listBoxId) {
    const std::vector<int> lines = SelectedListLines(dialog, listBoxId);
    return lines.empty() ? -1 : lines.front();
}

int SelectListLine(ControlWindow& dialog, int listBoxId, int index, bool selected) {
    auto* list = dialog.ControlAs<QListWidget>(listBoxId);
    if (list == nullptr) {
        return dialog.ControlById(listBoxId) == nullptr ? kNoSuchControl : kWrongControlKind;
    }
    // With three lines, 0 to 2 pass and 3 is refused; item() returns null for such a row, and the
    // call below would dereference it.
    if (index < 0 || index >= list->count()) {
        return kNoSuchItem;
    }
    list->item(index)->setSelected(selected);
    return 0;
}
