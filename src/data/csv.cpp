#include "data/csv.h"

namespace tavrin {

bool parse_csv(std::string_view text, std::vector<CsvRecord>& records, std::string& error) {
    records.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::size_t size = text.size();
    std::size_t at = 0;
    int line = 1;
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
                        error = "line " + std::to_string(opened) + ": a quoted field is not closed";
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
                if (at < size && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
                    error = "line " + std::to_string(line) +
                            ": text after the closing quote of a field";
                    return false;
                }
            } else {
                while (at < size && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
                    if (text[at] == '"') {
                        error = "line " + std::to_string(line) +
                                ": a quote inside a field that does not start with one";
                        return false;
                    }
                    field += text[at++];
                }
            }
            record.fields.push_back(std::move(field));
            if (at < size && text[at] == ',') {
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
