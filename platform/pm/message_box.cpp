// The parts of message boxes that need no window: the system's style word, the default
// answer and the one-line form for standard error.
#include "platform/pm/message_box.h"

namespace {

// Builds a box request from a style word, finds the answer of a box that nobody can press, and
// flattens a box into one line. The default button is taken from the style unchecked and is
// measured against the number of buttons only when the answer is worked out.
int ButtonCount(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::Ok: return 1;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNo: return 2;
    case BoxButtons::YesNoCancel: return 3;
    }
    return 1;
}

}  // namespace

BoxRequest BoxRequestFromStyle(std::string title, std::string text, int style, BoxIcon icon) {
    BoxRequest request;
    request.title = std::move(title);
    request.text = std::move(text);
    request.icon = icon;
    // Style 0x104 has low bits 4, so Yes and No, with the second button as default: its default
    // answer is kBoxNo.
    switch (style & 0x0F) {
    case 1: request.buttons = BoxButtons::OkCancel; break;
    case 3: request.buttons = BoxButtons::YesNoCancel; break;
    case 4: request.buttons = BoxButtons::YesNo; break;
    default: request.buttons = BoxButtons::Ok; break;
    }
    // Tested first, so 0x300 selects the third button.
    if ((style & 0x200) != 0) {
        request.defaultButton = 3;
    } else if ((style & 0x100) != 0) {
        request.defaultButton = 2;
    }
    return request;
}

int DefaultBoxAnswer(const BoxRequest& request) {
    int index = request.defaultButton;
    // Style 0x201 asks for the third of two buttons, so the first one answers: kBoxOk.
    if (index < 1 || index > ButtonCount(request.buttons)) {
        index = 1;
    }
    switch (request.buttons) {
    case BoxButtons::Ok: return kBoxOk;
    case BoxButtons::OkCancel: return index == 1 ? kBoxOk : kBoxCancel;
    case BoxButtons::YesNo: return index == 1 ? kBoxYes : kBoxNo;
    case BoxButtons::YesNoCancel: return index == 1 ? kBoxYes : index == 2 ? kBoxNo : kBoxCancel;
    }
    return kBoxOk;
}

std::string BoxLine(const std::string& title, const std::string& text) {
    std::string line = title + ": " + text;
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}
