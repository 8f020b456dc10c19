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
    // The comment records' texts, when every one of them has the format's
    // 72 characters (else none: such records are only counted).
    std::vector<std::string> comments;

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
    // Reads a file that stays its owner's.
    explicit SystemFileReader(ByteFile& file) : file_(file) {}

    // Rewinds and reads the header and the names. A header that cannot be
    // read leaves `header` as it was.
    HeaderStatus read_header(SystemFileHeader& header);
    // The next case; false at the end of the data (end of file, or any
    // damage, which also ends the data).
    bool read_case(const SystemFileHeader& header, CaseValues& values);
    // The next case's values of the numeric variables at `positions`
    // (places in the name list) into values[0 ..]: read_case for the
    // variables a command names alone.
    bool read_numbers(const SystemFileHeader& header, const std::vector<int>& positions,
                      double* values);
    // At most how many cases the file can hold after its header, from its
    // size (each case takes its values' bytes and two of framing at least);
    // 0 where the host cannot tell the size.
    std::int64_t most_cases(const SystemFileHeader& header) const;
    // After read_case has returned false: whether damage (a broken or short
    // case record) rather than the end of the file ended the data. TAVRIN
    // itself uses the cases read so far either way; a converter must not.
    bool data_damaged() const { return last_case_ == RecordStatus::error; }

private:
    // Reads the next case record into record_.
    bool read_record(const SystemFileHeader& header);
    // The value of the numeric variable that is the `number`-th in the record.
    double value(const SystemFileHeader& header, std::size_t number) const;

    FramedFile file_;
    const unsigned char* record_ = nullptr;  // the case read last
    // For read_numbers: each variable's place among the numeric ones.
    std::vector<std::size_t> numeric_place_;
    RecordStatus last_case_ = RecordStatus::ok;
};

struct SystemFileOptions {
    int value_bytes = 8;  // 8 or 4
    // Comment lines, at most 72 characters each; none: no comment records.
    // Readers end the comments at the first line that starts with "$": the
    // writer adds such a line when there is none and writes nothing after it.
    std::vector<std::string> comments;
};

// Writes a system file case by case. The names may include text variables.
// A list of no names or of more than 256 makes no file: nothing is written
// and close() reports failure.
class SystemFileWriter {
public:
    SystemFileWriter(std::unique_ptr<ByteFile> file, std::vector<std::string> names,
                     SystemFileOptions options = {});
    // Writes into a file that stays its owner's: close() ends the system
    // file in it and flushes it, and the owner then puts it in place.
    SystemFileWriter(ByteFile& file, std::vector<std::string> names,
                     SystemFileOptions options = {});
    bool write_case(const CaseValues& values);
    // Ends the file with its end marker; false if any write failed.
    bool close();

private:
    void write_header();

    FramedFile file_;
    std::vector<std::string> names_;
    SystemFileOptions options_;
    bool ok_ = true;
    // A case's numbers and texts as they are stored, their room kept.
    std::vector<unsigned char> numbers_;
    std::string texts_;
};

// The writer of result files: every variable numeric, 64-bit values, one
// comment record of "$" characters. `columns[j][i]` is variable j of case i.
bool write_system_file(std::unique_ptr<ByteFile> file, const std::vector<std::string>& names,
                       const std::vector<const double*>& columns, int cases);

}  // namespace tavrin
