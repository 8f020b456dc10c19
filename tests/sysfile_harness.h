// Checks system files with the conformance suite's independent reader
// (Python), and makes scratch paths for tests that use real files.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::testing {

// A value as the suite's reader returns it: missing, a number, or a text
// without its trailing blanks.
struct Missing {};
using Cell = std::variant<Missing, double, std::string>;

struct ExpectedSystemFile {
    std::vector<std::string> names;  // short form: "X", "CITY$", "X(1)"
    std::vector<std::vector<Cell>> rows;
    int value_bytes = 8;
    std::optional<std::vector<std::string>> comments = std::nullopt;  // without trailing blanks
};

// The shared conformance suite beside this clone (../shared/conformance, or
// where TAVRIN_CONFORMANCE_DIR points), or "" when there is none: a user's
// clone stands alone.
std::string conformance_suite();

// Skips the test when the clone has no conformance suite beside it.
#define TAVRIN_NEEDS_CONFORMANCE_SUITE()                                 \
    if (::tavrin::testing::conformance_suite().empty())                  \
    GTEST_SKIP() << "needs the shared conformance suite, looked for at " \
                 << TAVRIN_SOURCE_DIR "/../shared/conformance"

// Empty when the suite's reader takes `path` as a well-formed system file
// holding exactly `expected`; otherwise what it found. Without the suite
// (a clone standing alone) there is no independent reader: empty, and the
// check is not made; tests that are only this check skip instead.
std::string conformance_reader_disagreement(const std::string& path,
                                            const ExpectedSystemFile& expected);

// A fresh empty directory for one test, and the path of a file in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }
    // The names of the files in the directory, sorted.
    std::vector<std::string> files() const;

private:
    std::string dir_;
};

// Whole-file helpers for real files.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace tavrin::testing
