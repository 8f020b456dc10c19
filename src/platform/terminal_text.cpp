#include "platform/terminal_text.h"

namespace tavrin {

void mask_controls(std::string& text, bool keep_tabs) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if ((u < 0x20 && !(keep_tabs && u == '\t')) || u == 0x7F || (u >= 0x80 && u <= 0x9F)) {
            shown += '?';
        } else if (u == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            shown += '?';  // a C1 control in UTF-8: two bytes, one mark
            ++i;
        } else {
            shown += text[i];
        }
    }
    text = std::move(shown);
}

}  // namespace tavrin
