// Text from outside (names in a data file, lines of a script) on its way to
// a terminal: control characters would act on the terminal instead of being
// shown.
#pragma once

#include <string>

namespace tavrin {

// Each control character becomes "?": the C0 controls and DEL (a tab only
// when `keep_tabs` is false), and the C1 controls, whether as single bytes
// 0x80-0x9F or encoded in UTF-8 (U+0080-U+009F). Other UTF-8 characters are
// kept.
void mask_controls(std::string& text, bool keep_tabs = false);

}  // namespace tavrin
