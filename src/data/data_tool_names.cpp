// Variable names made from CSV headers, the comment records that keep the
// headers --rename replaced, and the forms in which the tool shows names,
// cells and numbers.
#include <algorithm>
#include <charconv>

#include "data/data_tool.h"
#include "data/data_tool_internal.h"
#include "platform/terminal_text.h"

namespace tavrin {

namespace data_tool {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::size_t utf8_cut(std::string_view text, std::size_t most) {
    if (text.size() <= most) return text.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    std::size_t k = most;
    for (int steps = 0; k > 0 && steps < 3 && (byte(k) & 0xC0) == 0x80; ++steps) --k;
    return k < most && (byte(k) & 0xC0) == 0xC0 ? k : most;
}

std::string printable(std::string_view text) {
    std::string out(text);
    mask_controls(out);
    return out;
}

void append_value(std::string& out, double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string header_failure(HeaderStatus status, std::string_view source) {
    if (status == HeaderStatus::too_many_variables)
        return std::string(source) + " declares more than 256 variables";
    return std::string(source) + " is not a system file, or its header is damaged";
}

}  // namespace data_tool

using data_tool::is_blank;
using data_tool::is_digit;
using data_tool::is_letter;
using data_tool::printable;
using data_tool::shown_bytes;
using data_tool::trimmed;
using data_tool::utf8_cut;

bool parse_column_name(std::string_view header, ColumnName& name, std::string& why) {
    std::string s(trimmed(header));
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    name = ColumnName{};
    if (!s.empty() && s.back() == '$') {
        name.dollar = true;
        s.pop_back();
    }
    if (s.empty()) {
        why = "a name is needed";
        return false;
    }
    if (!is_letter(s[0])) {
        why = "a name starts with a letter";
        return false;
    }
    std::size_t open = s.find('(');
    if (open != std::string::npos) {
        const std::string_view sub = std::string_view(s).substr(open);
        const bool one = sub.size() == 3 && is_digit(sub[1]) && sub[2] == ')';
        const bool two =
            sub.size() == 4 && sub[1] >= '1' && sub[1] <= '9' && is_digit(sub[2]) && sub[3] == ')';
        if (!one && !two) {
            why =
                "a subscript is one or two digits in parentheses, as in X(1) or X(12), "
                "without a leading zero";
            return false;
        }
        name.subscript = std::string(sub);
        s.resize(open);
    }
    for (char c : s) {
        if (!is_letter(c) && !is_digit(c) && c != '_') {
            why = "a name holds only the letters A-Z, the digits 0-9 and \"_\"";
            return false;
        }
    }
    if (s.size() > 8) {
        why = "a name has at most 8 characters (before a subscript)";
        return false;
    }
    name.stem = s;
    return true;
}

std::string valid_stem(std::string_view header) {
    std::string_view h = trimmed(header);
    if (!h.empty() && h.back() == '$') h.remove_suffix(1);
    std::string stem;
    for (std::size_t i = 0; i < h.size(); ++i) {
        char c = h[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (is_letter(c) || is_digit(c) || c == '_') {
            stem += c;
            continue;
        }
        stem += '_';
        // The rest of a UTF-8 character belongs to the same "_".
        while (i + 1 < h.size() && (static_cast<unsigned char>(h[i + 1]) & 0xC0) == 0x80) ++i;
    }
    if (!stem.empty() && !is_letter(stem[0])) stem.insert(stem.begin(), 'X');
    if (stem.size() > 8) stem.resize(8);
    return stem;
}

std::string unique_stem(const std::string& stem, const std::string& subscript,
                        const std::vector<std::string>& taken) {
    auto free = [&](const std::string& s) {
        return std::find(taken.begin(), taken.end(), s + subscript) == taken.end();
    };
    if (free(stem)) return stem;
    // More than `taken` tails are never needed: each taken name blocks one.
    for (std::size_t k = 2;; ++k) {
        const std::string tail = std::to_string(k);
        const std::string candidate = stem.substr(0, 8 - tail.size()) + tail;
        if (free(candidate)) return candidate;
    }
}

std::string stored_name(const ColumnName& name, bool text) {
    std::string field(8 - name.stem.size(), ' ');
    field += name.stem;
    field += text ? "$" : name.subscript;
    field.resize(name_width, ' ');
    return field;
}

std::string short_name(std::string_view stored) {
    return std::string(trimmed(stored));
}

std::string quoted_cell(std::string_view cell) {
    const std::size_t keep = utf8_cut(cell, shown_bytes);
    return "\"" + printable(cell.substr(0, keep)) + "\"" + (keep < cell.size() ? "..." : "");
}

namespace {

// The comment records that keep the names --rename made: a first record
// that says what follows, then for each renamed header `NAME <- "header"`
// (the header in CSV quotes, inner quotes doubled). A line longer than a
// record goes on in records that start with "+", each full record holding
// exactly 72 bytes so that no blank padding falls inside a header.
const std::string renamed_intro =
    "Names made by tavrin-data import --rename (NAME <- \"CSV header\"):";
constexpr std::size_t comment_width = 72;

}  // namespace

namespace data_tool {

std::vector<std::string> renamed_comments(
    const std::vector<std::pair<std::string, std::string>>& renamed) {
    std::vector<std::string> records;
    for (const auto& [name, header] : renamed) {
        std::string line = name + " <- \"";
        for (char c : header) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
        records.push_back(line.substr(0, comment_width));
        for (std::size_t at = comment_width; at < line.size(); at += comment_width - 1) {
            records.push_back("+" + line.substr(at, comment_width - 1));
        }
    }
    if (!records.empty()) records.insert(records.begin(), renamed_intro);
    return records;
}

}  // namespace data_tool

std::vector<std::pair<std::string, std::string>> renamed_headers(
    const std::vector<std::string>& comments) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t r = 0;
    while (r < comments.size() && comments[r].rfind(renamed_intro, 0) != 0) ++r;
    for (++r; r < comments.size();) {
        const std::string& record = comments[r++];
        const std::size_t arrow = record.find(" <- \"");
        if (record.empty() || record[0] == '$' || arrow == std::string::npos) break;
        std::string text = record.substr(arrow + 5);
        std::string header;
        bool closed = false;
        for (std::size_t i = 0; !closed;) {
            // The text runs on in the next record when this one ends inside
            // the header, or on a quote that may be the first of a pair.
            const bool at_end = i == text.size() || (text[i] == '"' && i + 1 == text.size());
            if (at_end && r < comments.size() && !comments[r].empty() && comments[r][0] == '+') {
                text += comments[r++].substr(1);
                continue;
            }
            if (i == text.size()) break;  // never closed: not one of ours
            if (text[i] == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    header += '"';
                    i += 2;
                } else {
                    closed = true;
                }
            } else {
                header += text[i++];
            }
        }
        if (!closed) break;
        out.push_back({std::string(trimmed(record.substr(0, arrow))), header});
    }
    return out;
}

}  // namespace tavrin
