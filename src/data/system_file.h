// System files in the SYSTAT/MYSTAT format: a header, optional comment
// records, the variable names, then one record per case.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/framed_file.h"

namespace tavrin {

inline constexpr double missing_value = -1.0e36;
inline constexpr int max_variables = 256;
inline constexpr int name_width = 12;

// A name whose ninth character is "$" belongs to a text variable.
inline bool is_text_name(std::string_view name) {
    return name.size() >= 9 && name[8] == '$';
}

struct SystemFileHeader {
    int variables = 0;               // N
    int kind = 0;                    // K: 1 for rectangular data
    int value_type = 0;              // T: 2 for 64-bit values, else 32-bit
    std::vector<std::string> names;  // 12 characters each, in file order
    int numeric_count = 0;
    int text_count = 0;
    int comment_records = 0;

    int value_bytes() const { return value_type == 2 ? 8 : 4; }
};

enum class HeaderStatus { ok, failed, too_many_variables };

// One case in name order: values[i] for a numeric variable i, texts[i] for
// a text variable i.
struct CaseValues {
    std::vector<double> values;
    std::vector<std::string> texts;
};

class SystemFileReader {
  public:
    explicit SystemFileReader(std::unique_ptr<ByteFile> file) : file_(std::move(file)) {}

    // Rewinds and reads the header and the names. A header that cannot be
    // read leaves `header` as it was.
    HeaderStatus read_header(SystemFileHeader& header);
    // The next case; false at the end of the data (end of file, or any
    // damage, which also ends the data).
    bool read_case(const SystemFileHeader& header, CaseValues& values);

  private:
    FramedFile file_;
    std::vector<unsigned char> record_;
};

struct SystemFileOptions {
    int value_bytes = 8;                // 8 or 4
    std::vector<std::string> comments;  // comment lines; none: no comment records
};

// Writes a system file case by case. The names may include text variables.
class SystemFileWriter {
  public:
    SystemFileWriter(std::unique_ptr<ByteFile> file, std::vector<std::string> names,
                     SystemFileOptions options = {});
    bool write_case(const CaseValues& values);
    // Ends the file with its end marker; false if any write failed.
    bool close();

  private:
    FramedFile file_;
    std::vector<std::string> names_;
    SystemFileOptions options_;
    bool ok_ = true;
};

// The writer of result files: every variable numeric, 64-bit values, one
// comment record of "$" characters. `columns[j][i]` is variable j of case i.
bool write_system_file(std::unique_ptr<ByteFile> file, const std::vector<std::string>& names,
                       const std::vector<const double*>& columns, int cases);

}  // namespace tavrin
