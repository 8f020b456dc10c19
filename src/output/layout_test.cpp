#include "output/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace tavrin {
namespace {

std::string field(const char* element, double value) {
    Composition c = Layout(std::string("(") + element + ")").compose({value});
    return c.lines.at(0);
}

struct FieldCase {
    const char* element;
    double value;
    const char* printed;  // '.' in the middle-dot sense is written as a blank here
};

TEST(FieldEditing, EdgeCasesOfTheEditingRules) {
    const FieldCase cases[] = {
        {"F6.4", 0.5, " .5000"},
        {"F6.4", -0.5, "-.5000"},
        {"F6.4", 0.0, " .0000"},
        {"F6.4", -0.00004, " .0000"},
        {"F6.4", 0.00005, " .0001"},
        {"F6.4", 1.5, "1.5000"},
        {"F6.4", -1.5, "******"},
        {"F10.0", 0.3, "        0."},
        {"F10.0", 0.7, "        1."},
        {"G12.4", 0.0, "   .0000    "},
        {"G12.4", 3.14159, "   3.142    "},
        {"G11.4", 0.99996, "  1.000    "},
        {"G12.4", 9999.7, "  10000.    "},
        {"G12.4", 12345.6, "   .1235E+05"},
        {"G12.4", 0.05, "   .5000E-01"},
        {"G12.4", -0.000123456, "  -.1235E-03"},
        {"G12.4", 1.0e36, "   .1000E+37"},
        {"G12.4", 1.0e-120, "   .1000-119"},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(field(c.element, c.value), c.printed) << c.element << " of " << c.value;
    }
}

TEST(FieldEditing, RoundingWorksOnTheSixteenDigitString) {
    // 0.125 is exact; 2.675 is stored just below, but its 16-digit string
    // ends in 5 and rounds up.
    EXPECT_EQ(edit_fixed(0.125, 5, 2), "  .13");
    EXPECT_EQ(edit_fixed(2.675, 5, 2), " 2.68");
    EXPECT_EQ(edit_fixed(-2.675, 5, 2), "-2.68");
    EXPECT_EQ(edit_fixed(9.996, 6, 2), " 10.00");
    EXPECT_EQ(edit_fixed(0.0996, 4, 2), " .10");
    EXPECT_EQ(edit_fixed(-0.004, 4, 2), " .00");
    EXPECT_EQ(edit_fixed(-0.005, 4, 2), "-.01");
    EXPECT_EQ(edit_fixed(1.0e20, 8, 1), "********");
    EXPECT_EQ(edit_fixed(123456789012345678.0, 20, 0), " 123456789012345700.");
    EXPECT_EQ(edit_general(0.099996, 11, 4), "  .1000E+00");
    EXPECT_EQ(edit_general(-5.0, 12, 4), "  -5.000    ");
    EXPECT_EQ(edit_general(1.0e-5, 13, 7), " .1000000E-04");
}

// F editing as the rule states it, written from the rule alone: the value
// as 16 significant digits (printf's %.15e), those digits rounded half away
// from zero to d decimals, no zero before the point, no sign on a zero.
std::string fixed_by_the_rule(double value, int width, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15e", value);
    const bool negative = text[0] == '-';
    std::string digits;
    const char* p = text + (negative ? 1 : 0);
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    int exponent = std::atoi(p + 1) + 1;  // value = 0.digits x 10^exponent
    if (digits.find_first_not_of('0') == std::string::npos) exponent = 0;
    const int keep = exponent + decimals;  // how many of the digits stay
    std::string whole_and_fraction;        // all digits from 10^(exponent-1) down
    if (keep < 0) {
        whole_and_fraction = "0";
    } else {
        std::string d = digits;
        d.resize(static_cast<std::size_t>(std::max(keep, 0)) + 1, '0');
        const bool up = d[static_cast<std::size_t>(keep)] >= '5';
        d.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && d[static_cast<std::size_t>(i)] == '9'; --i)
                d[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++d[static_cast<std::size_t>(i)];
            } else {
                d.insert(d.begin(), '1');
                ++exponent;
            }
        }
        whole_and_fraction = d;
    }
    // As an integer part and d decimals.
    std::string int_part, fraction;
    if (keep < 0) {
        fraction.assign(static_cast<std::size_t>(decimals), '0');
    } else if (exponent > 0) {
        int_part = whole_and_fraction.substr(0, static_cast<std::size_t>(exponent));
        fraction = whole_and_fraction.substr(static_cast<std::size_t>(exponent));
    } else {
        fraction = std::string(static_cast<std::size_t>(-exponent), '0') + whole_and_fraction;
    }
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    const bool zero = (int_part + fraction).find_first_not_of('0') == std::string::npos;
    if (int_part.find_first_not_of('0') == std::string::npos) int_part.clear();
    if (int_part.empty() && decimals == 0) int_part = "0";
    const std::string field = (negative && !zero ? "-" : "") + int_part + "." + fraction;
    if (field.size() > static_cast<std::size_t>(width))
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - field.size(), ' ') + field;
}

// Random values of every size, and values at and next to the halves where
// the two roundings decide, edited in every width and number of decimals
// that the layouts use, agree with the rule character for character.
TEST(FieldEditing, FixedFieldsFollowTheRuleForAnyValue) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> magnitude(-12, 13), decimals_of(0, 9);
    for (int i = 0; i < 200000; ++i) {
        const int d = decimals_of(random);
        double v = std::ldexp(unit(random), 0) * std::pow(10.0, magnitude(random));
        if (i % 3 == 0) {
            // On a half of the last decimal, or a unit in the last place off it.
            v = (std::round(v * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
            if (i % 2 == 0) v = std::nextafter(v, i % 4 == 0 ? 1e300 : -1e300);
        }
        const int width = 16;
        ASSERT_EQ(edit_fixed(v, width, d), fixed_by_the_rule(v, width, d))
            << std::hexfloat << v << " F" << width << "." << d;
        ASSERT_EQ(edit_fixed(v, 9, d), fixed_by_the_rule(v, 9, d)) << std::hexfloat << v;
    }
}

// G editing in its fixed form as the rule states it, from the F editing
// above: d - E decimals for a value of exponent E in 0..d, one decimal fewer
// when the rounding carries into a new leading digit, four blanks after.
std::string general_fixed_by_the_rule(double value, int width, int significant) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15e", value);
    const int exponent = value == 0.0 ? 0 : std::atoi(std::strchr(text, 'e') + 1) + 1;
    std::string field = fixed_by_the_rule(value, 40, significant - exponent);
    const std::size_t point = field.find('.');
    const std::size_t first = field.find_first_not_of(" -");
    if (first < point && point - first > static_cast<std::size_t>(exponent)) {
        field = fixed_by_the_rule(value, 40, std::max(significant - exponent - 1, 0));  // carried
    }
    field = field.substr(field.find_first_not_of(' ')) + "    ";
    if (field.size() > static_cast<std::size_t>(width))
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - field.size(), ' ') + field;
}

// Values between 0.1 and 10^d, and those just below a power of ten where
// the rounding carries, edited in G fields agree with the rule.
TEST(FieldEditing, GeneralFieldsInFixedFormFollowTheRule) {
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> mantissa(0.1, 1.0);
    std::uniform_int_distribution<int> significant_of(1, 9);
    for (int i = 0; i < 200000; ++i) {
        const int d = significant_of(random);
        std::uniform_int_distribution<int> exponent_of(0, d);
        double v = mantissa(random) * std::pow(10.0, exponent_of(random));
        if (i % 5 == 0)
            v = std::pow(10.0, exponent_of(random)) *
                (1 - std::pow(10.0, -d - 1) * mantissa(random));
        if (i % 7 == 0) v = 0.0;
        if (i % 2 == 0) v = -v;
        if (!(std::fabs(v) < std::pow(10.0, d)) || (v != 0 && std::fabs(v) < 0.1)) continue;
        ASSERT_EQ(edit_general(v, 16, d), general_fixed_by_the_rule(v, 16, d))
            << std::hexfloat << v << " G16." << d;
    }
}

// Columns are counted in characters: a UTF-8 character of two, three or
// four bytes takes one, wherever it falls among the bytes counted at once.
TEST(FieldEditing, TextLengthCountsCharactersNotBytes) {
    const struct {
        std::string text;
        std::size_t characters;
    } cases[] = {
        {"", 0},
        {"plain ASCII text", 16},
        {"\u221Ab1", 3},
        {"1234567\u221A", 8},
        {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", 9},
        {"abcdefgh\U0001F600ij\u20AC", 12},
        {std::string(75, ' ') + "\u221A(b1)", 80},
    };
    for (const auto& c : cases) EXPECT_EQ(text_length(c.text), c.characters) << c.text;
}

TEST(FieldEditing, IntegersAndTexts) {
    EXPECT_EQ(edit_integer(0, 4), "   0");
    EXPECT_EQ(edit_integer(-999, 4), "-999");
    EXPECT_EQ(edit_integer(12345, 4), "****");
    EXPECT_EQ(edit_integer(-1000, 4), "****");
    EXPECT_EQ(edit_text("eighteen character", 20), "  eighteen character");
    EXPECT_EQ(edit_text("     AGE    ", 11), "     AGE   ");
    EXPECT_EQ(edit_text("abc", 0), "abc");
}

TEST(LayoutWalk, ReversionToTheLastTopLevelGroup) {
    Layout list("(5(3X, 12A1))");
    Items items;
    for (const char* name : {"     AAA    ", "     BBB    ", "     CCC    ", "     DDD    ",
                             "     EEE    ", "     FFF    ", "     GGG    "}) {
        append_chars(items, name);
    }
    Composition c = list.compose(items);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0],
              "        AAA            BBB            CCC            DDD            EEE    ");
    // The 3X before an eighth name writes nothing: no character follows it.
    EXPECT_EQ(c.lines[1], "        FFF            GGG    ");
    EXPECT_FALSE(c.open);
}

TEST(LayoutWalk, CharacterRunsGiveOneCharacterToEachField) {
    // Runs joined by append_chars (a moved string joins as a copied one does),
    // a number between runs, a run taken by fields of other widths and across
    // a reversion: as if each character were an item.
    Items items;
    append_chars(items, "AB");
    append_chars(items, std::string("C"));
    items.emplace_back(1.5);
    append_chars(items, std::string("xyz"));
    EXPECT_EQ(Layout("(3A2, F4.1, 1X, A1, A3, A1)").compose(items).lines.at(0), " A B C 1.5 x  yz");
    Items row;
    append_chars(row, "abcde");
    Composition c = Layout("(1X, (2A1))").compose(row);
    ASSERT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(c.lines[0], " ab");
    EXPECT_EQ(c.lines[1], "cd");
    EXPECT_EQ(c.lines[2], "e");
}

TEST(LayoutWalk, TextAfterTheLastItemIsWrittenButTrailingBlanksAreNot) {
    Items items;
    append_chars(items, "          N2");
    items.emplace_back(2);
    EXPECT_EQ(Layout("(1X, 12A1, I4, 17X, 'Too few observations')").compose(items).lines.at(0),
              "           N2   2                 Too few observations");
    EXPECT_EQ(Layout("(1X, I4, 5X)").compose({7}).lines.at(0), "    7");
    // Without items the walk stops at the first data element.
    EXPECT_EQ(Layout("(' x', I4, ' y')").compose().lines.at(0), " x");
}

TEST(LayoutWalk, LinesSlashesBackslashAndTabs) {
    Composition c = Layout("(/, ' Merry Christmas', /)").compose();
    EXPECT_EQ(c.lines, (std::vector<std::string>{"", " Merry Christmas", ""}));
    Composition prompt = Layout("(' >', \\)").compose();
    EXPECT_TRUE(prompt.open);
    EXPECT_EQ(prompt.lines, std::vector<std::string>{" >"});
    EXPECT_EQ(Layout("(7X, 'LOWESS', T34, 'fit', T10, 'ab')").compose().lines.at(0),
              "       LOabSS                    fit");
    EXPECT_EQ(Layout("(' it''s', 3('-'))").compose().lines.at(0), " it's---");
    // A layout with no group starts again from its beginning.
    EXPECT_EQ(Layout("(1X, I2)").compose({1, 2}).lines, (std::vector<std::string>{"  1", "  2"}));
}

TEST(LayoutParse, MalformedLayoutsAreRefused) {
    for (const char* bad : {"1X, I4", "(1X, I4", "(Q4)", "('open)", "(F6)", "(T0)"}) {
        EXPECT_THROW(Layout{bad}, std::invalid_argument) << bad;
    }
}

TEST(NumericFields, ReadsLikeAFortranListOfTenColumns) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"5         ", true, 5.0},           {"0.25      ", true, 0.25},
        {"-1        ", true, -1.0},          {"1E-2      ", true, 0.01},
        {"2.5d1     ", true, 25.0},          {"1 0       ", true, 10.0},
        {".5        ", true, 0.5},           {"0.999     ", true, 0.999},
        {"0.12345678901", true, 0.12345678}, {"ABC       ", false, 0.0},
        {".         ", false, 0.0},          {"1E        ", false, 0.0},
        {"1.2.3     ", false, 0.0},          {"1E999     ", false, 0.0},
        {"--1       ", false, 0.0},
    };
    for (const Case& c : cases) {
        double v = -7.0;
        EXPECT_EQ(read_real_field(c.text, 10, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    int n = 0;
    EXPECT_TRUE(read_integer_field("-1        ", 10, n));
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(read_integer_field("12        ", 10, n));
    EXPECT_EQ(n, 12);
    EXPECT_FALSE(read_integer_field("1.5       ", 10, n));
    EXPECT_FALSE(read_integer_field("9999999999", 10, n));
    EXPECT_FALSE(read_integer_field("+         ", 10, n));
}

}  // namespace
}  // namespace tavrin
