#include "output/layout.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace tavrin {

#ifdef TAVRIN_CHECK_REPORTS
// Builds that check reports (the fuzz targets, the degenerate-data tests)
// stop at the first number no report may show: one that is not a number
// (NaN: a computation went wrong), or a P value that is not in [0, 1]. An
// infinite value is a sum that overflowed: like any number too large for
// its field it prints as asterisks.
static void check_report_item(const Item& item) {
    if (item.kind() != Item::Kind::real) return;
    const double v = item.real();
    const char* fault = nullptr;
    if (std::isnan(v)) {
        fault = "a value that is not a number";
    } else if (item.is_probability() && !(v >= 0.0 && v <= 1.0)) {
        fault = "a P value outside [0, 1]";
    }
    if (fault == nullptr) return;
    std::fprintf(stderr, "report check: %s in a report field (%g)\n", fault, v);
    std::abort();
}
#endif

void append_chars(Items& items, std::string_view text) {
    for (char c : text) items.emplace_back(c);
}

// ---------------------------------------------------------------- parsing

namespace {

using Element = Layout::Element;
using Kind = Layout::Element::Kind;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::vector<Element> parse() {
        skip_blanks();
        expect('(');
        std::vector<Element> list = parse_list();
        expect(')');
        skip_blanks();
        if (pos_ != text_.size()) fail("text after the closing parenthesis");
        return list;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::invalid_argument(std::string("layout ") + std::string(text_) + ": " + what);
    }
    void skip_blanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void expect(char c) {
        skip_blanks();
        if (peek() != c) fail("unexpected character");
        ++pos_;
    }
    bool digit_next() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
    int number() {
        if (!digit_next()) fail("number expected");
        int n = 0;
        while (digit_next()) {
            n = n * 10 + (text_[pos_++] - '0');
            if (n > 10000) fail("number too large");
        }
        return n;
    }

    std::vector<Element> parse_list() {
        std::vector<Element> list;
        skip_blanks();
        while (peek() != ')') {
            if (peek() == '\0') fail("missing closing parenthesis");
            if (auto e = parse_element()) list.push_back(std::move(*e));
            skip_blanks();
            if (peek() == ',') {
                ++pos_;
                skip_blanks();
            }
        }
        return list;
    }

    std::optional<Element> parse_element() {
        Element e;
        bool counted = digit_next();
        int count = counted ? number() : 1;
        skip_blanks();
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
        ++pos_;
        switch (c) {
            case '\'':
                e.kind = Kind::text;
                e.repeat = count;
                for (;;) {
                    if (pos_ >= text_.size()) fail("unterminated text");
                    char t = text_[pos_++];
                    if (t == '\'') {
                        if (peek() != '\'') break;
                        ++pos_;
                    }
                    e.text += t;
                }
                return e;
            case '(':
                e.kind = Kind::group;
                e.repeat = count;
                e.children = parse_list();
                expect(')');
                return e;
            case 'X':
                e.kind = Kind::skip;
                e.width = count;
                return e;
            case 'T':
                e.kind = Kind::tab;
                e.width = number();
                if (e.width < 1) fail("column 0");
                return e;
            case '/':
                e.kind = Kind::slash;
                e.repeat = count;
                return e;
            case '\\':
                e.kind = Kind::backslash;
                return e;
            case 'I':
                e.kind = Kind::integer;
                e.repeat = count;
                e.width = number();
                return e;
            case 'F':
            case 'G':
                e.kind = c == 'F' ? Kind::fixed : Kind::general;
                e.repeat = count;
                e.width = number();
                expect('.');
                e.digits = number();
                return e;
            case 'A':
                e.kind = Kind::chars;
                e.repeat = count;
                e.width = digit_next() ? number() : 0;
                return e;
            case 'S':  // sign control (S, SS, SP): only the input layouts carry it
                if (peek() == 'S' || peek() == 'P') ++pos_;
                return std::nullopt;
            default:
                fail("unknown element");
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

bool contains_data(const std::vector<Element>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i) {
        const Element& e = list[i];
        switch (e.kind) {
            case Kind::integer:
            case Kind::fixed:
            case Kind::general:
            case Kind::chars:
                return true;
            case Kind::group:
                if (contains_data(e.children, 0)) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

Layout::Layout(std::string_view text) : elements_(Parser(text).parse()) {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i].kind == Element::Kind::group) reversion_ = i;
    }
    // Without items left for it, a reversion part lacking data elements
    // would never end; such a layout simply stops.
    has_data_ = contains_data(elements_, reversion_);
}

// ---------------------------------------------------------------- editing

namespace {

// A real as 16 significant decimal digits: value = 0.d1d2... x 10^exponent.
struct Decimal {
    bool negative = false;
    bool zero = true;
    std::string digits = "0";
    int exponent = 0;
};

Decimal to_decimal(double value) {
    Decimal d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15e", value);
    const char* p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    std::string digits;
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (*p != '.') digits += *p;
    }
    int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return d;
    d.negative = negative;
    d.zero = false;
    d.digits = digits;
    d.exponent = exponent + 1;
    return d;
}

// Rounds the digit string to n digits, half away from zero. True when the
// carry created a new leading digit (999 -> 1000).
bool round_digits(std::string& digits, int n) {
    if (n < 0) n = 0;
    if (static_cast<int>(digits.size()) <= n) return false;
    bool up = digits[static_cast<std::size_t>(n)] >= '5';
    digits.resize(static_cast<std::size_t>(n));
    if (!up) return false;
    for (int i = n - 1; i >= 0; --i) {
        auto k = static_cast<std::size_t>(i);
        if (digits[k] != '9') {
            ++digits[k];
            return false;
        }
        digits[k] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// The fixed-point text of 0.digits x 10^int_digits with `decimals` places.
std::string fixed_text(bool negative, const std::string& digits, int int_digits, int decimals) {
    auto digit = [&](int i) {
        return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)]
                                                             : '0';
    };
    bool all_zero = digits.find_first_not_of('0') == std::string::npos;
    std::string s;
    if (negative && !all_zero) s += '-';
    if (int_digits > 0) {
        for (int i = 0; i < int_digits; ++i) s += digit(i);
    } else if (int_digits == 0 && decimals == 0) {
        s += '0';
    }
    s += '.';
    if (int_digits < 0) {
        s.append(static_cast<std::size_t>(-int_digits), '0');
        for (int i = 0; i < decimals + int_digits; ++i) s += digit(i);
    } else {
        for (int i = int_digits; i < int_digits + decimals; ++i) s += digit(i);
    }
    return s;
}

std::string fit(const std::string& text, int width) {
    if (width < 0) width = 0;
    auto w = static_cast<std::size_t>(width);
    if (text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

}  // namespace

std::string edit_integer(long long value, int width) {
    std::string s = std::to_string(value);
    return fit(s, width);
}

std::string edit_fixed(double value, int width, int decimals) {
    if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
    Decimal x = to_decimal(value);
    int int_digits = x.zero ? 0 : x.exponent;
    int keep = int_digits + decimals;
    std::string digits = x.digits;
    if (keep < 0) {
        int_digits = -decimals;
        digits.clear();
    } else if (round_digits(digits, keep)) {
        ++int_digits;
    }
    return fit(fixed_text(x.negative, digits, int_digits, decimals), width);
}

std::string edit_general(double value, int width, int significant) {
    if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
    Decimal x = to_decimal(value);
    std::string digits = x.digits;
    int exponent = x.zero ? 0 : x.exponent;
    if (exponent >= 0 && exponent <= significant) {
        int int_digits = exponent;
        if (!x.zero && round_digits(digits, significant)) ++int_digits;
        int decimals = significant - int_digits;
        if (decimals < 0) decimals = 0;
        return fit(fixed_text(x.negative, digits, int_digits, decimals) + "    ", width);
    }
    if (round_digits(digits, significant)) ++exponent;
    digits.resize(static_cast<std::size_t>(significant), '0');
    std::string s = x.negative ? "-." : ".";
    s += digits;
    int magnitude = exponent < 0 ? -exponent : exponent;
    char sign = exponent < 0 ? '-' : '+';
    char buf[16];
    if (magnitude > 99) {
        std::snprintf(buf, sizeof buf, "%c%03d", sign, magnitude);
    } else {
        std::snprintf(buf, sizeof buf, "E%c%02d", sign, magnitude);
    }
    s += buf;
    return fit(s, width);
}

std::size_t text_length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string_view text_prefix(std::string_view text, std::size_t characters) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == characters) {
            return text.substr(0, i);
        }
    }
    return text;
}

std::string edit_text(std::string_view text, int width) {
    if (width <= 0) return std::string(text);
    auto w = static_cast<std::size_t>(width);
    std::size_t length = text_length(text);
    if (w >= length) return std::string(w - length, ' ') + std::string(text);
    return std::string(text_prefix(text, w));
}

// ---------------------------------------------------------------- composing

namespace {

class Walker {
public:
    explicit Walker(const Items& items) : items_(items) {}

    bool stopped() const { return stopped_; }
    bool items_left() const { return next_ < items_.size(); }

    void walk(const std::vector<Element>& list, std::size_t from) {
        for (std::size_t i = from; i < list.size() && !stopped_; ++i) element(list[i]);
    }

    void end_line() {
        out_.lines.push_back(line_);
        line_.clear();
        column_ = 1;
    }

    Composition finish() {
        if (last_backslash_) {
            out_.lines.push_back(line_);
            out_.open = true;
        } else {
            end_line();
        }
        return std::move(out_);
    }

private:
    void put(std::string_view text) {
        for (char c : text) {
            auto index = static_cast<std::size_t>(column_ - 1);
            if (line_.size() < index) line_.append(index - line_.size(), ' ');
            if (index < line_.size()) {
                line_[index] = c;
            } else {
                line_.push_back(c);
            }
            ++column_;
        }
    }

    std::string edit(const Element& e, const Item& item) {
#ifdef TAVRIN_CHECK_REPORTS
        check_report_item(item);
#endif
        switch (e.kind) {
            case Kind::integer:
                return edit_integer(item.kind() == Item::Kind::integer
                                        ? item.integer()
                                        : static_cast<long long>(item.real()),
                                    e.width);
            case Kind::fixed:
            case Kind::general: {
                double v = item.kind() == Item::Kind::integer ? static_cast<double>(item.integer())
                                                              : item.real();
                return e.kind == Kind::fixed ? edit_fixed(v, e.width, e.digits)
                                             : edit_general(v, e.width, e.digits);
            }
            default:
                if (item.kind() != Item::Kind::text) {
                    return std::string(static_cast<std::size_t>(e.width), '*');
                }
                return edit_text(item.text(), e.width);
        }
    }

    void element(const Element& e) {
        switch (e.kind) {
            case Kind::text:
                for (int r = 0; r < e.repeat; ++r) put(e.text);
                break;
            case Kind::skip:
                column_ += e.width;
                break;
            case Kind::tab:
                column_ = e.width;
                break;
            case Kind::slash:
                for (int r = 0; r < e.repeat; ++r) end_line();
                break;
            case Kind::backslash:
                last_backslash_ = true;
                return;
            case Kind::group:
                for (int r = 0; r < e.repeat && !stopped_; ++r) walk(e.children, 0);
                return;
            default:
                for (int r = 0; r < e.repeat; ++r) {
                    if (next_ >= items_.size()) {
                        stopped_ = true;
                        return;
                    }
                    put(edit(e, items_[next_++]));
                    last_backslash_ = false;
                }
                return;
        }
        last_backslash_ = false;
    }

    const Items& items_;
    std::size_t next_ = 0;
    Composition out_;
    std::string line_;
    int column_ = 1;
    bool stopped_ = false;
    bool last_backslash_ = false;
};

}  // namespace

Composition Layout::compose(const Items& items) const {
    Walker w(items);
    w.walk(elements_, 0);
    while (!w.stopped() && w.items_left() && has_data_) {
        w.end_line();
        w.walk(elements_, reversion_);
    }
    return w.finish();
}

// ---------------------------------------------------------------- reading

namespace {

// The field's characters with blanks dropped, up to a comma.
std::string field_text(std::string_view text, int width) {
    std::string s;
    for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(width); ++i) {
        char c = text[i];
        if (c == ',') break;
        if (c != ' ') s += c;
    }
    return s;
}

}  // namespace

bool read_real_field(std::string_view text, int width, double& value) {
    std::string s = field_text(text, width);
    std::string number;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
    int mantissa_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        number += s[i++];
        ++mantissa_digits;
    }
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            number += s[i++];
            ++mantissa_digits;
        }
    }
    if (mantissa_digits == 0) return false;
    if (i < s.size()) {
        char e = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        if (e != 'E' && e != 'D') return false;
        number += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
        int exponent_digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            number += s[i++];
            ++exponent_digits;
        }
        if (exponent_digits == 0 || i != s.size()) return false;
    }
    char* end = nullptr;
    double v = std::strtod(number.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool read_integer_field(std::string_view text, int width, int& value) {
    std::string s = field_text(text, width);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace tavrin
