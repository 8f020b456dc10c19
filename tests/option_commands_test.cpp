// Option commands: checks, messages, the settings they store and their
// effect on the two-phase result flag.
#include <gtest/gtest.h>

#include <functional>

#include "session_harness.h"

namespace tavrin::testing {
namespace {

// One option command as typed, the exact screen reply it must give, a check on the Session
// afterwards, and whether it must leave two_phase_result false.
struct OptionCase {
    std::string line;
    std::string message;  // the screen reply
    // For rejected lines this asserts the default is still in place: fraction 0.5, significance
    // 0.05, robustness_steps 2, plot symbol 'O', variance ratio 1.0, transform 'U'.
    std::function<bool(const Session&)> stored;
    // Each case starts with the flag true, so true here means the command must set it false: a
    // rejected FRACTION 1 expects false, while an accepted SIZE 0.95 keeps it true.
    bool clears_flag;
};

// Each case runs in its own Typing, so a setting stored by one case cannot affect the next.
TEST(OptionCommands, ChecksMessagesAndSettings) {
    const std::string error = "Error in command line.";
    // The line after it that says what was wrong.
    const std::string size_error = error + "\nSIZE takes a number between 0 and 1.";
    // A bad argument gives the general error line and then a second line naming the rule that was
    // broken.
    const std::string nsteps_error = error + "\nNSTEPS takes a whole number, 0 or more.";
    // Out-of-range fractions get only this message, without the general error line.
    const std::string range = "The fraction must be in the range (0,1).";
    // Some cases pin down less obvious behaviour. FRACTION 0.12345678901 stores 0.12345678, so the
    // value is cut, not rounded to 0.12345679. MONITOR OFFICE and LN OFFICE count as OFF, but LN
    // OF is an error. SYMBOL keeps the upper-cased first character. RA, RATIO and VARRATIO all set
    // the variance ratio.
    const OptionCase cases[] = {
        {"FRACTION 1", range, [](const Session& s) { return s.fraction == 0.5; }, true},
        {"FRACTION 0", range, [](const Session& s) { return s.fraction == 0.5; }, true},
        {"FRACTION 0.999", "", [](const Session& s) { return s.fraction == 0.999; }, true},
        {"FRACTION 0.12345678901", "", [](const Session& s) { return s.fraction == 0.12345678; },
         true},
        {"FRACTION ABC", error, [](const Session& s) { return s.fraction == 0.5; }, true},
        // Read errors prompt again at once and leave the flag alone.
        {"FRACTION +", error + "\n>\n", [](const Session& s) { return s.fraction == 0.5; }, false},
        {"SIZE 0.95", "", [](const Session& s) { return std::abs(s.significance - 0.05) < 1e-15; },
         false},
        {"SIZE 0.9", "", [](const Session& s) { return std::abs(s.significance - 0.1) < 1e-15; },
         false},
        {"SIZE 1", size_error, [](const Session& s) { return s.significance == 0.05; }, true},
        {"SIZE 0", size_error, [](const Session& s) { return s.significance == 0.05; }, true},
        {"NSTEPS 0", "", [](const Session& s) { return s.robustness_steps == 0; }, false},
        {"NSTEPS -1", nsteps_error, [](const Session& s) { return s.robustness_steps == 2; }, true},
        {"NSTEPS 1.5", nsteps_error, [](const Session& s) { return s.robustness_steps == 2; },
         true},
        {"MONITOR ON", "The MONITOR is ON.", [](const Session& s) { return s.monitor; }, false},
        {"MONITOR OFFICE", "The MONITOR is OFF.", [](const Session& s) { return !s.monitor; },
         false},
        {"MONITOR X", error, [](const Session& s) { return !s.monitor; }, true},
        {"LN ON", "The data will be logged.", [](const Session& s) { return s.logging; }, false},
        {"LN OF", error, [](const Session& s) { return !s.logging; }, true},
        {"LN OFF", "The data will NOT be logged.", [](const Session& s) { return !s.logging; },
         false},
        {"LN OFFICE", "The data will NOT be logged.", [](const Session& s) { return !s.logging; },
         false},
        {"SYMBOL x", "", [](const Session& s) { return s.names.plot_symbol == 'X'; }, true},
        {"SYMBOL ABC", "", [](const Session& s) { return s.names.plot_symbol == 'A'; }, true},
        {"SYMBOL 7", "Illegal SYMBOL.", [](const Session& s) { return s.names.plot_symbol == 'O'; },
         true},
        {"TRANSFORM MONOTONE", "", [](const Session& s) { return s.transform_mode == 'M'; }, false},
        {"TRANSFORM X", "TRANSFORM options are UNCONSTRAINED, MONOTONE, YMONOTONE, INDIVIDUAL.",
         [](const Session& s) { return s.transform_mode == 'U'; }, true},
        {"GRAPHICS COLOR", "CGA, EGA, or VGA adapter not found.\nIf Hercules, MSHERC not loaded.",
         [](const Session& s) { return s.resolution == GraphicsResolution::cga; }, false},
        {"GRAPHICS X", "GRAPHICS options are CGA, HIRES.",
         [](const Session& s) { return s.resolution == GraphicsResolution::hires; }, true},
        {"RATIO 2.5", "", [](const Session& s) { return s.variance_ratio == 2.5; }, false},
        {"VARRATIO 4", "", [](const Session& s) { return s.variance_ratio == 4.0; }, false},
        {"VARRATIO 0", "The variance ratio must be positive.",
         [](const Session& s) { return s.variance_ratio == 1.0; }, true},
        {"RA 0", "The variance ratio must be positive.",
         [](const Session& s) { return s.variance_ratio == 1.0; }, true},
        {"RATIO -3", "The variance ratio must be positive.",
         [](const Session& s) { return s.variance_ratio == 1.0; }, true},
    };
    for (const OptionCase& c : cases) {
        Typing t;
        // Setting the flag before every command is what lets clears_flag show whether this command
        // reset it.
        t.session.two_phase_result = true;
        std::string shown = t.type(c.line);
        // Streaming the typed line into each expectation names the failing case in the test
        // output.
        EXPECT_EQ(shown, c.message) << c.line;
        EXPECT_TRUE(c.stored(t.session)) << c.line;
        // The flag must end as the opposite of clears_flag, so both keeping and clearing it are
        // checked.
        EXPECT_EQ(t.session.two_phase_result, !c.clears_flag) << c.line;
    }
}

// The accepted NSTEPS 5 must survive a rejected NSTEPS -1 and a later USE command, so neither a
// failed option nor USE resets the stored value.
TEST(OptionCommands, SettingsLastUntilChanged) {
    Typing t;
    t.type("NSTEPS 5");
    t.type("NSTEPS -1");
    t.type("USE NOFILE");
    EXPECT_EQ(t.session.robustness_steps, 5);
}

}  // namespace
}  // namespace tavrin::testing
