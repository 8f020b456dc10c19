// Fuzz target: arbitrary bytes as a CSV file for tavrin-data import. What
// import accepts must read back as a system file, and exporting it and
// importing the export must give the same file again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data/data_tool.h"
#include "data/string_file.h"
#include "data/system_file.h"
#include "platform/memory_platform.h"

#define CHECK(condition)                    \
    do {                                    \
        if (!(condition)) __builtin_trap(); \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin;
    const std::string csv(reinterpret_cast<const char*>(data), size);
    std::string first;
    ImportSummary summary;
    if (!import_csv(csv, "in.csv", {}, first, summary).empty()) return 0;
    CHECK(summary.variables >= 1 && summary.variables <= max_variables);
    CHECK(summary.cases >= 1);

    MemoryFileSystem files;
    files.put("F.SYS", first);
    SystemFileReader reader(files.open_read("F.SYS"));
    SystemFileHeader header;
    CHECK(reader.read_header(header) == HeaderStatus::ok);
    CHECK(header.variables == summary.variables && header.text_count == summary.text_variables);
    CHECK(header.kind == 1 && header.value_bytes() == 8 && header.comment_records == 2);
    CaseValues values;
    int cases = 0;
    while (reader.read_case(header, values)) ++cases;
    CHECK(!reader.data_damaged() && cases == summary.cases);

    std::string exported;
    std::vector<std::string> warnings;
    CHECK(export_csv(first, "F.SYS", exported, warnings).empty());
    CHECK(warnings.empty());  // import makes no value that is not a number
    std::string second;
    ImportSummary again;
    CHECK(import_csv(exported, "in.csv", {}, second, again).empty());
    CHECK(second == first);
    CHECK(again.cut_texts == 0);

    std::string text;
    CHECK(describe_system_file(first, "F.SYS", text).empty());
    CHECK(list_cases(first, "F.SYS", -1, text).empty());

    // With --rename every header that is no name becomes one; what was
    // renamed comes back from the comment records.
    ImportOptions renaming;
    renaming.rename = true;
    std::string renamed;
    ImportSummary named;
    CHECK(import_csv(csv, "in.csv", renaming, renamed, named).empty());
    SystemFileReader again_reader(std::make_unique<StringByteFile>(renamed));
    CHECK(again_reader.read_header(header) == HeaderStatus::ok);
    CHECK(renamed_headers(header.comments).size() == named.renamed.size());
    CHECK(export_csv(renamed, "F.SYS", exported, warnings, true).empty());
    return 0;
}
