#include "platform/terminal_text.h"

#include <algorithm>

namespace tavrin {

namespace {

bool is_continuation(unsigned char u) {
    return (u & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence that starts at text[i], or 0 when none
// does (a stray byte).
std::size_t sequence_length(const std::string& text, std::size_t i) {
    const auto u = static_cast<unsigned char>(text[i]);
    const std::size_t length = u >= 0xC2 && u <= 0xDF   ? 2
                               : u >= 0xE0 && u <= 0xEF ? 3
                               : u >= 0xF0 && u <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return 0;
    }
    return length;
}

}  // namespace

void mask_controls(std::string& text, bool keep_tabs) {
    // Printable ASCII (the usual text) stays as it is.
    const auto printable = [keep_tabs](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || (keep_tabs && u == '\t');
    };
    if (std::all_of(text.begin(), text.end(), printable)) return;
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        const std::size_t length = u >= 0x80 ? sequence_length(text, i) : 1;
        if (length > 1) {
            // A character in UTF-8; the C1 controls are U+0080 to U+009F.
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (u == 0xC2 && next <= 0x9F) {
                shown += '?';
            } else {
                shown.append(text, i, length);
            }
            i += length;
            continue;
        }
        // A byte of its own: a C0 or C1 control, DEL, or not ASCII at all.
        const bool control = u < 0x80 ? !printable(text[i]) : u <= 0x9F;
        shown += control ? '?' : text[i];
        ++i;
    }
    text = std::move(shown);
}

}  // namespace tavrin
