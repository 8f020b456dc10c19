#include "output/layout.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    if (!items.empty() && items.back().run_) {
        items.back().text_ += text;
        return;
    }
    append_chars(items, std::string(text));
}

void append_chars(Items& items, std::string&& text) {
    // A plot row is a hundred characters and more: as one item each they
    // cost a hundred items' construction and room; as a run, one string.
    if (text.empty()) return;
    if (!items.empty() && items.back().run_) {
        items.back().text_ += text;
        return;
    }
    Item& run = items.emplace_back(std::move(text));
    run.run_ = true;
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
// The digits live in the object: editing a field allocates nothing.
struct Decimal {
    bool negative = false;
    bool zero = true;
    char digits[20] = {'0'};
    int count = 1;  // digits in use
    int exponent = 0;

    char digit(int i) const { return i >= 0 && i < count ? digits[i] : '0'; }
    bool all_zero() const {
        for (int i = 0; i < count; ++i) {
            if (digits[i] != '0') return false;
        }
        return true;
    }
};

Decimal to_decimal(double value) {
    // The text of printf's %.15e, correctly rounded alike.
    Decimal d;
    char buf[64];
    const char* end =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 15).ptr;
    const char* p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int count = 0;
    char digits[20];
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits[count++] = *p;
    }
    int exponent = 0;
    if (p < end) {
        ++p;  // the 'e'
        bool minus = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
        if (minus) exponent = -exponent;
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    if (count == 1 && digits[0] == '0') return d;
    d.negative = negative;
    d.zero = false;
    std::copy(digits, digits + count, d.digits);
    d.count = count;
    d.exponent = exponent + 1;
    return d;
}

// Rounds the digits to n, half away from zero. True when the carry created a
// new leading digit (999 -> 1000).
bool round_digits(Decimal& d, int n) {
    if (n < 0) n = 0;
    if (d.count <= n) return false;
    bool up = d.digits[n] >= '5';
    d.count = n;
    if (!up) return false;
    for (int i = n - 1; i >= 0; --i) {
        if (d.digits[i] != '9') {
            ++d.digits[i];
            return false;
        }
        d.digits[i] = '0';
    }
    std::copy_backward(d.digits, d.digits + n, d.digits + n + 1);
    d.digits[0] = '1';
    d.count = n + 1;
    return true;
}

// Appends `length` characters right-aligned in `width`, or `width` asterisks
// when they do not fit; `write` appends the characters themselves.
template <typename Write>
void append_fitted(std::string& out, std::size_t length, int width, Write write) {
    if (width < 0) width = 0;
    auto w = static_cast<std::size_t>(width);
    if (length > w) {
        out.append(w, '*');
        return;
    }
    out.append(w - length, ' ');
    write();
}

// The fixed-point text of 0.digits x 10^int_digits with `decimals` places,
// followed by `trailing` blanks, fitted to `width`.
void append_fixed_text(std::string& out, const Decimal& d, bool negative, int int_digits,
                       int decimals, int trailing, int width) {
    const bool sign = negative && !d.all_zero();
    const bool lone_zero = int_digits == 0 && decimals == 0;
    const int whole = int_digits > 0 ? int_digits : lone_zero ? 1 : 0;
    const int fraction =
        int_digits < 0 ? -int_digits + std::max(decimals + int_digits, 0) : decimals;
    const auto length = static_cast<std::size_t>((sign ? 1 : 0) + whole + 1 + fraction + trailing);
    append_fitted(out, length, width, [&] {
        if (sign) out += '-';
        if (int_digits > 0) {
            for (int i = 0; i < int_digits; ++i) out += d.digit(i);
        } else if (lone_zero) {
            out += '0';
        }
        out += '.';
        if (int_digits < 0) {
            out.append(static_cast<std::size_t>(-int_digits), '0');
            for (int i = 0; i < decimals + int_digits; ++i) out += d.digit(i);
        } else {
            for (int i = int_digits; i < int_digits + decimals; ++i) out += d.digit(i);
        }
        out.append(static_cast<std::size_t>(trailing), ' ');
    });
}

void append_integer(std::string& out, long long value, int width) {
    char buf[24];
    const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    const auto length = static_cast<std::size_t>(end - buf);
    append_fitted(out, length, width, [&] { out.append(buf, length); });
}

constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The common case of a listing, without the decimal digits: |value|·10^d
// below 10^12 and not within a thousandth of a half. The 16 digits the
// editing rounds first lie within 6E-16 of the value, and the product is
// within 1.2E-16 of |value|·10^d, so neither can move it across the half:
// the field's digits are those of the nearest whole number to the product,
// followed by `trailing` blanks. False, with nothing written, otherwise,
// and when those digits reach `most` (a G field whose rounding carries
// into a new digit).
bool append_fixed_quickly(std::string& out, double value, int width, int decimals, int trailing = 0,
                          long long most = LLONG_MAX) {
    if (decimals < 0 || decimals > 9) return false;
    const double scaled = std::fabs(value) * powers_of_ten[decimals];
    if (!(scaled < 1e12)) return false;
    // The whole part and the fraction of the product, both exact.
    const auto whole = static_cast<long long>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= 1e-3) return false;
    long long digits = fraction > 0.5 ? whole + 1 : whole;
    if (digits >= most) return false;
    const bool sign = value < 0 && digits != 0;
    // The field from its right end: the decimals, the point, the integer
    // part (none when it is 0 and there are decimals), the sign.
    char text[40];
    char* at = text + sizeof text;
    for (int i = 0; i < trailing; ++i) *--at = ' ';
    for (int i = 0; i < decimals; ++i) {
        *--at = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    *--at = '.';
    if (digits != 0 || decimals == 0) {
        do {
            *--at = static_cast<char>('0' + digits % 10);
            digits /= 10;
        } while (digits != 0);
    }
    if (sign) *--at = '-';
    const auto length = static_cast<std::size_t>(text + sizeof text - at);
    append_fitted(out, length, width, [&] { out.append(at, length); });
    return true;
}

void append_fixed(std::string& out, double value, int width, int decimals) {
    if (!std::isfinite(value)) {
        out.append(static_cast<std::size_t>(std::max(width, 0)), '*');
        return;
    }
    if (append_fixed_quickly(out, value, width, decimals)) return;
    Decimal x = to_decimal(value);
    int int_digits = x.zero ? 0 : x.exponent;
    int keep = int_digits + decimals;
    if (keep < 0) {
        int_digits = -decimals;
        x.count = 0;
    } else if (round_digits(x, keep)) {
        ++int_digits;
    }
    append_fixed_text(out, x, x.negative, int_digits, decimals, 0, width);
}

// G editing's fixed form for a value in [10^(E-1), 10^E), 0 <= E <= d (or
// zero), as F editing with d - E decimals, when the value is not so near
// 10^E that its 16 digits could round up to it. False otherwise.
bool append_general_quickly(std::string& out, double value, int width, int significant) {
    if (significant < 1 || significant > 9) return false;
    const double size = std::fabs(value);
    int exponent = 0;
    if (size != 0.0) {
        if (!(size >= 0.1)) return false;
        while (exponent <= significant && size >= powers_of_ten[exponent]) ++exponent;
        if (exponent > significant || size > powers_of_ten[exponent] * (1 - 1e-15)) return false;
    }
    return append_fixed_quickly(out, value, width, significant - exponent, 4,
                                static_cast<long long>(powers_of_ten[significant]));
}

void append_general(std::string& out, double value, int width, int significant) {
    if (!std::isfinite(value)) {
        out.append(static_cast<std::size_t>(std::max(width, 0)), '*');
        return;
    }
    if (append_general_quickly(out, value, width, significant)) return;
    Decimal x = to_decimal(value);
    int exponent = x.zero ? 0 : x.exponent;
    if (exponent >= 0 && exponent <= significant) {
        int int_digits = exponent;
        if (!x.zero && round_digits(x, significant)) ++int_digits;
        int decimals = significant - int_digits;
        if (decimals < 0) decimals = 0;
        append_fixed_text(out, x, x.negative, int_digits, decimals, 4, width);
        return;
    }
    if (round_digits(x, significant)) ++exponent;
    const int magnitude = exponent < 0 ? -exponent : exponent;
    const char sign = exponent < 0 ? '-' : '+';
    const std::size_t length = (x.negative ? 2 : 1) + static_cast<std::size_t>(significant) + 4;
    append_fitted(out, length, width, [&] {
        out += x.negative ? "-." : ".";
        for (int i = 0; i < significant; ++i) out += x.digit(i);
        // Three digits of exponent take the place of the E.
        if (magnitude <= 99) out += 'E';
        out += sign;
        if (magnitude > 99) out += static_cast<char>('0' + magnitude / 100 % 10);
        out += static_cast<char>('0' + magnitude / 10 % 10);
        out += static_cast<char>('0' + magnitude % 10);
    });
}

}  // namespace

std::string edit_integer(long long value, int width) {
    std::string s;
    append_integer(s, value, width);
    return s;
}

std::string edit_fixed(double value, int width, int decimals) {
    std::string s;
    append_fixed(s, value, width, decimals);
    return s;
}

std::string edit_general(double value, int width, int significant) {
    std::string s;
    append_general(s, value, width, significant);
    return s;
}

std::size_t text_length(std::string_view text) {
    // The bytes less the UTF-8 continuation bytes (10xxxxxx), counted eight
    // at a time: a byte's top bit where the bit below it is clear.
    std::size_t continuations = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        continuations += static_cast<std::size_t>(
            std::popcount(w & ~(w << 1) & std::uint64_t{0x8080808080808080}));
    }
    for (; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++continuations;
    }
    return text.size() - continuations;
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

namespace {

void append_text(std::string& out, std::string_view text, int width) {
    if (width <= 0) {
        out += text;
        return;
    }
    auto w = static_cast<std::size_t>(width);
    std::size_t length = text_length(text);
    if (w >= length) {
        out.append(w - length, ' ');
        out += text;
    } else {
        out += text_prefix(text, w);
    }
}

}  // namespace

std::string edit_text(std::string_view text, int width) {
    std::string s;
    append_text(s, text, width);
    return s;
}

// ---------------------------------------------------------------- composing

namespace {

// Walks the elements over the items into the lines of `out`, whose strings
// are reused: a line composed again allocates nothing once it has been as
// long before.
class Walker {
public:
    Walker(const Items& items, Composition& out) : items_(items), out_(out) {
        out_.open = false;
        start_line();
    }

    bool stopped() const { return stopped_; }
    bool items_left() const { return next_ < items_.size(); }  // a run's rest included

    void walk(const std::vector<Element>& list, std::size_t from) {
        for (std::size_t i = from; i < list.size() && !stopped_; ++i) element(list[i]);
    }

    void end_line() {
        ++used_;
        start_line();
        column_ = 1;
    }

    void finish() {
        // The last line is kept, complete or left open by a final "\".
        out_.open = last_backslash_;
        out_.lines.resize(used_ + 1);
    }

private:
    void start_line() {
        if (used_ == out_.lines.size()) out_.lines.emplace_back();
        out_.lines[used_].clear();
    }
    std::string& line() { return out_.lines[used_]; }

    // Moves to the current column: blanks up to it when it lies beyond the
    // line's end. True when the line ends there, so that text is appended.
    bool at_end() {
        std::string& l = line();
        auto index = static_cast<std::size_t>(column_ - 1);
        if (l.size() <= index) {
            l.append(index - l.size(), ' ');
            return true;
        }
        return false;
    }

    // Text over whatever the line holds from the current column on.
    void put(std::string_view text) {
        std::string& l = line();
        if (!at_end()) {
            const auto index = static_cast<std::size_t>(column_ - 1);
            const std::size_t over = std::min(text.size(), l.size() - index);
            l.replace(index, over, text.substr(0, over));
            l.append(text.substr(over));
        } else {
            l.append(text);
        }
        column_ += static_cast<int>(text.size());
    }

    // `text` is the text of a text item (one character of a run).
    void edit(const Element& e, const Item& item, std::string_view text, std::string& out) {
#ifdef TAVRIN_CHECK_REPORTS
        check_report_item(item);
#endif
        switch (e.kind) {
            case Kind::integer:
                append_integer(out,
                               item.kind() == Item::Kind::integer
                                   ? item.integer()
                                   : static_cast<long long>(item.real()),
                               e.width);
                return;
            case Kind::fixed:
            case Kind::general: {
                double v = item.kind() == Item::Kind::integer ? static_cast<double>(item.integer())
                                                              : item.real();
                if (e.kind == Kind::fixed) {
                    append_fixed(out, v, e.width, e.digits);
                } else {
                    append_general(out, v, e.width, e.digits);
                }
                return;
            }
            default:
                if (item.kind() != Item::Kind::text) {
                    out.append(static_cast<std::size_t>(e.width), '*');
                } else {
                    append_text(out, text, e.width);
                }
                return;
        }
    }

    // A field goes straight onto the end of the line; one that overwrites
    // (after a tab back) goes through a field of its own.
    void put_field(const Element& e, const Item& item, std::string_view text) {
        std::string& l = line();
        if (at_end()) {
            const std::size_t before = l.size();
            edit(e, item, text, l);
            column_ += static_cast<int>(l.size() - before);
        } else {
            std::string field;
            edit(e, item, text, field);
            put(field);
        }
    }

    // Fields A1 (or A) taking the characters of a run at the end of the
    // line: each puts its character there, so up to `fields` of them are
    // appended at once (a plot row is one such stretch). Only characters of
    // one byte: a field measures a UTF-8 text by its characters. Returns the
    // fields used, at least one (the next item through take_item).
    int append_run(const Element& e, int fields) {
        const Item& item = items_[next_];
        if (e.kind == Kind::chars && e.width <= 1 && item.is_run() && at_end()) {
            const std::string& text = item.text();
            const std::size_t most =
                std::min(static_cast<std::size_t>(fields), text.size() - in_run_);
            std::size_t k = 0;
            while (k < most && static_cast<unsigned char>(text[in_run_ + k]) < 0x80) ++k;
            if (k > 0) {
                line().append(text, in_run_, k);
                column_ += static_cast<int>(k);
                in_run_ += k;
                if (in_run_ == text.size()) {
                    in_run_ = 0;
                    ++next_;
                }
                return static_cast<int>(k);
            }
        }
        take_item(e);
        return 1;
    }

    // The next item to a field: a whole item, or the next character of a run.
    void take_item(const Element& e) {
        const Item& item = items_[next_];
        if (!item.is_run()) {
            ++next_;
            put_field(e, item, item.text());
            return;
        }
        const std::string_view c = std::string_view(item.text()).substr(in_run_, 1);
        if (++in_run_ == item.text().size()) {
            in_run_ = 0;
            ++next_;
        }
        put_field(e, item, c);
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
                    r += append_run(e, e.repeat - r) - 1;
                    last_backslash_ = false;
                }
                return;
        }
        last_backslash_ = false;
    }

    const Items& items_;
    std::size_t next_ = 0;
    std::size_t in_run_ = 0;  // characters of the run at next_ already taken
    Composition& out_;
    std::size_t used_ = 0;  // lines completed
    int column_ = 1;
    bool stopped_ = false;
    bool last_backslash_ = false;
};

}  // namespace

void Layout::compose(const Items& items, Composition& out) const {
    Walker w(items, out);
    w.walk(elements_, 0);
    while (!w.stopped() && w.items_left() && has_data_) {
        w.end_line();
        w.walk(elements_, reversion_);
    }
    w.finish();
}

Composition Layout::compose(const Items& items) const {
    Composition c;
    compose(items, c);
    return c;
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
