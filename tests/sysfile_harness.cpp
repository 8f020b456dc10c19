/*
 * Checks a written system file against an independent Python reader. The expected contents become
 * JSON in a scratch file, python3 runs the comparison script on the suite, the file and that JSON,
 * and its output is returned when it fails. Scratch directories and whole-file reads and writes
 * back tests that use real files.
 */
#include "sysfile_harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavrin::testing {

namespace {

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            // The suite's reader decodes texts as Latin-1: byte c is code point c.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// std::to_chars without a format gives the shortest text that reads back as the same double, so
// the reader compares exact values.
std::string json_number(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Missing becomes null, a number a JSON number, and a text a JSON string.
std::string json_cell(const Cell& cell) {
    if (std::holds_alternative<Missing>(cell)) return "null";
    if (const double* v = std::get_if<double>(&cell)) return json_number(*v);
    return json_string(std::get<std::string>(cell));
}

std::string json_strings(const std::vector<std::string>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + json_string(list[i]);
    return out + "]";
}

// Each embedded quote closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

// A non-empty TAVRIN_CONFORMANCE_DIR wins over the path beside the source tree, and a directory
// without sysfile.py counts as no suite.
std::string conformance_suite() {
    const char* set = std::getenv("TAVRIN_CONFORMANCE_DIR");
    const std::filesystem::path dir =
        set != nullptr && *set != '\0' ? set : TAVRIN_SOURCE_DIR "/../shared/conformance";
    std::error_code ignored;
    if (!std::filesystem::exists(dir / "sysfile.py", ignored)) return {};
    return std::filesystem::weakly_canonical(dir, ignored).string();
}

std::string conformance_reader_disagreement(const std::string& path,
                                            const ExpectedSystemFile& expected) {
    const std::string suite = conformance_suite();
    if (suite.empty()) return {};
    // One JSON object holding names, value_bytes, comments only when given, and rows, each row on
    // its own line.
    std::string json = "{\"names\": " + json_strings(expected.names) +
                       ", \"value_bytes\": " + std::to_string(expected.value_bytes);
    if (expected.comments) json += ", \"comments\": " + json_strings(*expected.comments);
    json += ", \"rows\": [";
    for (std::size_t i = 0; i < expected.rows.size(); ++i) {
        json += i ? ",\n[" : "\n[";
        for (std::size_t j = 0; j < expected.rows[i].size(); ++j)
            json += (j ? ", " : "") + json_cell(expected.rows[i][j]);
        json += "]";
    }
    json += "]}\n";
    // mkstemp replaces the XXXXXX in place and creates the file; write_file then reopens it by
    // name.
    std::string json_path = ::testing::TempDir() + "tavrin-expected-XXXXXX";
    const int fd = mkstemp(json_path.data());
    if (fd < 0) return "cannot make a scratch file";
    close(fd);
    write_file(json_path, json);
    // Standard error joins the pipe, so the reader's complaints come back in said.
    const std::string command =
        "python3 " + shell_quote(TAVRIN_SOURCE_DIR "/tests/sysfile_compare.py") + " " +
        shell_quote(suite) + " " + shell_quote(path) + " " + shell_quote(json_path) + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "cannot run python3";
    std::string said;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) said.append(buf, n);
    // A zero exit status means the reader agrees, and the scratch JSON is removed before either
    // answer.
    const int status = pclose(pipe);
    std::filesystem::remove(json_path);
    if (status == 0) return {};
    return said.empty() ? "the reader failed with status " + std::to_string(status) : said;
}

// When mkdtemp fails, dir_ stays empty, the test is marked failed, and the destructor removes
// nothing.
ScratchDir::ScratchDir() {
    std::string pattern = ::testing::TempDir() + "tavrin-XXXXXX";
    if (char* made = mkdtemp(pattern.data())) dir_ = made;
    EXPECT_FALSE(dir_.empty()) << "cannot make a scratch directory";
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// directory_iterator gives no set order, so the names are sorted.
std::vector<std::string> ScratchDir::files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps every byte as stored, with no newline translation.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tavrin::testing
