// Option commands: each checks its argument, stores a session setting and,
// for some, confirms it on the screen.
#include "session/commands.h"
#include "session/session.h"

namespace tavrin {

namespace {

// Compares only the first prefix.size() characters, so "OFFX" starts with "OF", and a text shorter
// than the prefix never matches.
bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Writes the command's own explanation instead of the generic command-line error, and still
// reports the command as failed.
Outcome message(Session& s, const Layout& layout) {
    s.screen.write(layout);
    return Outcome::error;
}

// MONITOR and LN: the argument starting ON sets the setting, the one starting
// with `off_word` clears it, each with its confirmation; anything else is a
// command-line error.
Outcome switch_setting(Session& s, const Command& c, std::string_view off_word, bool& setting,
                       const Layout& on, const Layout& off) {
    // ON is tested first. MONITOR passes "OF" and LN passes "OFF", so "OF" alone clears MONITOR
    // but is a command-line error for LN.
    if (starts_with(c.argument, "ON")) {
        setting = true;
        s.screen.write(on);
    } else if (starts_with(c.argument, off_word)) {
        setting = false;
        s.screen.write(off);
    } else {
        return command_line_error(s);
    }
    // Both accepted branches keep the two-phase result flag, while an unrecognised argument does
    // not reach this line.
    return Outcome::keep_flag;
}

// The numeric field of a number command: its first ten characters.
bool read_number(const Command& c, double& value) {
    // Callers treat an unreadable field as a command-line error, not as an out-of-range value.
    return read_real_field(c.argument, 10, value);
}

}  // namespace

Outcome run_symbol(Session& s, const Command& c) {
    static const Layout illegal("(' Illegal SYMBOL.')");
    char first = c.argument[0];
    // Only digits are refused, so any other first character, punctuation included, becomes the
    // plot symbol.
    if (first >= '0' && first <= '9') return message(s, illegal);
    s.names.plot_symbol = first;
    return Outcome::clear_flag;
}

Outcome run_transform(Session& s, const Command& c) {
    static const Layout options(
        "(' TRANSFORM options are UNCONSTRAINED, MONOTONE, YMONOTONE, INDIVIDUAL.')");
    char first = c.argument[0];
    // Only the first letter is checked and stored, so "MONO" and "MONOTONE" both select 'M'.
    if (first != 'U' && first != 'Y' && first != 'M' && first != 'I') return message(s, options);
    s.transform_mode = first;
    return Outcome::keep_flag;
}

Outcome run_fraction(Session& s, const Command& c) {
    static const Layout range("(' The fraction must be in the range (0,1).')");
    double f = 0.0;
    if (!read_number(c, f)) return command_line_error(s);
    // The negated test also rejects NaN, and both bounds are open, so 0 and 1 give the range
    // message.
    if (!(f > 0.0 && f < 1.0)) return message(s, range);
    s.fraction = f;
    return Outcome::clear_flag;
}

Outcome run_monitor(Session& s, const Command& c) {
    static const Layout on("(' The MONITOR is ON.')");
    static const Layout off("(' The MONITOR is OFF.')");
    return switch_setting(s, c, "OF", s.monitor, on, off);
}

Outcome run_variance_ratio(Session& s, const Command& c) {
    static const Layout positive("(' The variance ratio must be positive.')");
    double r = 0.0;
    if (!read_number(c, r)) return command_line_error(s);
    // Zero, negative values and NaN all fail this test.
    if (!(r > 0.0)) return message(s, positive);
    s.variance_ratio = r;
    return Outcome::keep_flag;
}

Outcome run_ln(Session& s, const Command& c) {
    static const Layout on("(' The data will be logged.')");
    static const Layout off("(' The data will NOT be logged.')");
    return switch_setting(s, c, "OFF", s.logging, on, off);
}

Outcome run_graphics(Session& s, const Command& c) {
    static const Layout options("(' GRAPHICS options are CGA, HIRES.')");
    static const Layout no_adapter(
        "(' CGA, EGA, or VGA adapter not found.', /, ' If Hercules, MSHERC not loaded.')");
    char first = c.argument[0];
    if (first != 'C' && first != 'H') return message(s, options);
    // The resolution is stored even without an adapter. The warning that follows does not turn the
    // command into an error.
    s.resolution = first == 'C' ? GraphicsResolution::cga : GraphicsResolution::hires;
    if (!s.graphics_available) s.screen.write(no_adapter);
    return Outcome::keep_flag;
}

Outcome run_nsteps(Session& s, const Command& c) {
    int steps = 0;
    // Zero steps are accepted; a negative count counts as a command-line error.
    if (!read_integer_field(c.argument, 10, steps) || steps < 0) return command_line_error(s);
    s.robustness_steps = steps;
    return Outcome::keep_flag;
}

Outcome run_size(Session& s, const Command& c) {
    double size = 0.0;
    // An out-of-range size is a command-line error here, unlike FRACTION's own message. The
    // complement is stored, so a size of 0.05 gives a significance of 0.95.
    if (!read_number(c, size) || !(size > 0.0 && size < 1.0)) return command_line_error(s);
    s.significance = 1.0 - size;
    return Outcome::keep_flag;
}

}  // namespace tavrin
