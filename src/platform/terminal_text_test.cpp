/*
 * Runs mask_controls over a table of cases, each with its tab setting and expected shown text:
 * escape sequences, tabs, C1 controls as single bytes and in UTF-8, other UTF-8 characters, and
 * stray high bytes that are kept.
 */
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(MaskControls, ControlsBecomeQuestionMarksAndTextStays) {
    struct Case {
        std::string text;
        bool keep_tabs;
        std::string shown;
    };
    const Case cases[] = {
        {"plain NAME_1", false, "plain NAME_1"},
        {"\x1b[2J\x07\x7f", false, "?[2J??"},
        {"a\tb", false, "a?b"},
        {"a\tb", true, "a\tb"},
        {"\x9b" "31m\x85", false, "?31m?"},               // C1 as single bytes
        {"\xc2\x9b" "31m\xc2\x80", false, "?31m?"},       // C1 in UTF-8
        {"caf\xc3\xa9 \xc2\xa0\xe2\x82\xac", false, "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac"},
        {"\xff\xfe", false, "\xff\xfe"},
    };
    for (const Case& c : cases) {
        // mask_controls changes its argument in place, so each case masks a copy; the input is
        // printed on failure to tell the cases apart.
        std::string text = c.text;
        mask_controls(text, c.keep_tabs);
        EXPECT_EQ(text, c.shown) << c.text;
    }
}

}  // namespace
}  // namespace tavrin
