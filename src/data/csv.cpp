#include "data/csv.h"

namespace tavrin {

namespace {

std::string_view without_byte_order_mark(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

}  // namespace

char find_delimiter(std::string_view text) {
    text = without_byte_order_mark(text);
    std::size_t at = text.find_first_not_of("\r\n");
    if (at == std::string_view::npos) return ',';
    const char candidates[] = {',', ';', '\t'};
    int counts[] = {0, 0, 0};
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            quoted = !quoted;  // a doubled quote turns it off and on again
        } else if (!quoted && (c == '\r' || c == '\n')) {
            break;
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k) counts[k] += c == candidates[k] ? 1 : 0;
        }
    }
    int best = 0;
    for (int k = 1; k < 3; ++k) {
        if (counts[k] > counts[best]) best = k;
    }
    return candidates[best];
}

bool parse_csv(std::string_view text, char delimiter, std::vector<CsvRecord>& records,
               std::vector<CsvProblem>& problems) {
    records.clear();
    problems.clear();
    text = without_byte_order_mark(text);
    const std::size_t size = text.size();
    std::size_t at = 0;
    int line = 1;
    auto ends_field = [&](char c) { return c == delimiter || c == '\r' || c == '\n'; };
    // Steps over the line end at `at`, if there is one; true when it did.
    auto skip_line_end = [&]() {
        if (at < size && text[at] == '\r') {
            ++at;
            if (at < size && text[at] == '\n') ++at;
        } else if (at < size && text[at] == '\n') {
            ++at;
        } else {
            return false;
        }
        ++line;
        return true;
    };
    while (at < size) {
        CsvRecord record;
        record.line = line;
        if (skip_line_end()) {
            record.fields.emplace_back();
            record.empty_line = true;
            records.push_back(std::move(record));
            continue;
        }
        for (;;) {
            std::string field;
            if (at < size && text[at] == '"') {
                const int opened = line;
                ++at;
                for (;;) {
                    if (at == size) {
                        problems.push_back({opened, "a quoted field is not closed"});
                        return false;
                    }
                    const char c = text[at++];
                    if (c == '"') {
                        if (at < size && text[at] == '"') {
                            field += '"';
                            ++at;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n' || (c == '\r' && (at == size || text[at] != '\n'))) ++line;
                    field += c;
                }
                if (at < size && !ends_field(text[at])) {
                    problems.push_back({line, "text after the closing quote of a field"});
                    while (at < size && !ends_field(text[at])) field += text[at++];
                }
            } else {
                bool quote_inside = false;
                while (at < size && !ends_field(text[at])) {
                    quote_inside = quote_inside || text[at] == '"';
                    field += text[at++];
                }
                if (quote_inside) {
                    problems.push_back(
                        {line, "a quote inside a field that does not start with one"});
                }
            }
            record.fields.push_back(std::move(field));
            if (at < size && text[at] == delimiter) {
                ++at;
                continue;
            }
            skip_line_end();
            break;
        }
        records.push_back(std::move(record));
    }
    return true;
}

std::string csv_field(std::string_view value) {
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                           value.front() == '\t' || value.back() == '\t'));
    if (!quote) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace tavrin
