// The layout notation of every report line, prompt and message: a parsed
// layout such as (1X, 12A1, I4, F11.4), applied to items to give lines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

// A P value on its way into a report: a real that must lie in [0, 1].
struct Probability {
    double value;
};

// One value a layout is applied to: an integer, a real or a text.
class Item {
public:
    enum class Kind { integer, real, text };

    Item(int v) : kind_(Kind::integer), integer_(v) {}
    Item(long v) : kind_(Kind::integer), integer_(v) {}
    Item(long long v) : kind_(Kind::integer), integer_(v) {}
    Item(double v) : kind_(Kind::real), real_(v) {}
    Item(Probability p) : kind_(Kind::real), real_(p.value), probability_(true) {}
    Item(std::string_view v) : kind_(Kind::text), text_(v) {}
    Item(const char* v) : kind_(Kind::text), text_(v) {}
    Item(const std::string& v) : kind_(Kind::text), text_(v) {}
    Item(std::string&& v) : kind_(Kind::text), text_(std::move(v)) {}
    Item(char v) : kind_(Kind::text), text_(1, v) {}

    Kind kind() const { return kind_; }
    long long integer() const { return integer_; }
    double real() const { return real_; }
    const std::string& text() const { return text_; }
    bool is_probability() const { return probability_; }
    // A run of characters stands for one one-character text item per
    // character (byte), taken by one field each.
    bool is_run() const { return run_; }

private:
    friend void append_chars(std::vector<Item>& items, std::string_view text);
    friend void append_chars(std::vector<Item>& items, std::string&& text);

    Kind kind_;
    long long integer_ = 0;
    double real_ = 0.0;
    bool probability_ = false;
    bool run_ = false;
    std::string text_;
};

using Items = std::vector<Item>;

// Appends the characters of `text` as one-character items (for 12A1 and the
// like): one run of them, joined to a run that ends the items.
void append_chars(Items& items, std::string_view text);
// The same, taking the string's storage when it starts a run.
void append_chars(Items& items, std::string&& text);
inline void append_chars(Items& items, const char* text) {
    append_chars(items, std::string_view(text));
}

// The lines produced by applying a layout: each line starts with its
// vertical-movement character. `open` is set when the layout ended with "\".
struct Composition {
    std::vector<std::string> lines;
    bool open = false;
};

class Layout {
public:
    // Parses a layout such as "(1X, 12A1, I4)". A malformed layout is a
    // fault of the program; it throws std::invalid_argument.
    explicit Layout(std::string_view text);

    Composition compose(const Items& items) const;
    Composition compose() const { return compose(Items{}); }
    // The same into `out`, whose line strings are reused (no allocation once
    // they have held lines as long).
    void compose(const Items& items, Composition& out) const;

    struct Element {
        enum class Kind {
            text,
            skip,
            tab,
            slash,
            backslash,
            integer,
            fixed,
            general,
            chars,
            group
        };
        Kind kind = Kind::text;
        int repeat = 1;
        int width = 0;   // X count, T column, field width (0 for a plain A)
        int digits = 0;  // decimals of F, significant digits of G
        std::string text;
        std::vector<Element> children;
    };

private:
    std::vector<Element> elements_;
    std::size_t reversion_ = 0;  // where format reversion resumes
    bool has_data_ = false;
};

// Field editing, exposed for the tests and for code that builds a field alone.
std::string edit_integer(long long value, int width);
std::string edit_fixed(double value, int width, int decimals);
std::string edit_general(double value, int width, int digits);
std::string edit_text(std::string_view text, int width);  // width 0: own length

// Texts are UTF-8 (the square root of a heading): lengths count characters.
std::size_t text_length(std::string_view text);
std::string_view text_prefix(std::string_view text, std::size_t characters);

// Numeric input fields: the first `width` characters of `text` read with
// (SS, Fw.0) or (SS, Iw). False when the field holds no readable number.
bool read_real_field(std::string_view text, int width, double& value);
bool read_integer_field(std::string_view text, int width, int& value);

}  // namespace tavrin
