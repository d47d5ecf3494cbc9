// Boxes in place of the dialogs and notebooks that are not built yet: each says so
// and changes nothing.
#include "ui/placeholder_commands.h"

#include <string>

#include "engine/log.h"

namespace {

void NotAvailable(const char* what) {
    const std::string text = std::string("The ") + what + " is not available yet.";
    ShowMessageBox(MSG_WARNING, text.c_str(), MB_OK);
}

}  // namespace

QWidget* OpenSystemConfigurationNotebook(QWidget*) {
    NotAvailable("System Configuration notebook");
    return nullptr;
}
