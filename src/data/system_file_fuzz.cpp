// Fuzz target: arbitrary bytes as a system file, read as USE and every
// procedure read it (ReadHeader, then ReadCase until the data end), twice.
// Whatever is read must be well formed, and must survive being written
// again and read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/system_file.h"
#include "platform/memory_platform.h"

namespace {

using namespace tavrin;

#define CHECK(condition)                    \
    do {                                    \
        if (!(condition)) __builtin_trap(); \
    } while (0)

struct Pass {
    HeaderStatus status = HeaderStatus::failed;
    SystemFileHeader header;
    std::vector<CaseValues> cases;
    bool damaged = false;
};

Pass read_pass(SystemFileReader& reader, std::size_t size) {
    Pass pass;
    pass.status = reader.read_header(pass.header);
    if (pass.status != HeaderStatus::ok) return pass;
    const SystemFileHeader& h = pass.header;
    CHECK(h.variables >= 1 && h.variables <= max_variables);
    CHECK(h.names.size() == static_cast<std::size_t>(h.variables));
    CHECK(h.numeric_count + h.text_count == h.variables);
    int texts = 0;
    for (const std::string& name : h.names) {
        CHECK(name.size() == name_width);
        texts += is_text_name(name) ? 1 : 0;
    }
    CHECK(texts == h.text_count);
    CHECK(h.value_bytes() == 8 || h.value_bytes() == 4);
    CaseValues values;
    while (reader.read_case(h, values)) {
        CHECK(values.values.size() == static_cast<std::size_t>(h.variables));
        CHECK(values.texts.size() == static_cast<std::size_t>(h.variables));
        for (std::size_t i = 0; i < h.names.size(); ++i) {
            if (is_text_name(h.names[i])) CHECK(values.texts[i].size() == name_width);
        }
        pass.cases.push_back(values);
        // Every case record takes at least its two length bytes.
        CHECK(pass.cases.size() <= size / 2);
    }
    pass.damaged = reader.data_damaged();
    return pass;
}

bool same_value(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void check_same_cases(const SystemFileHeader& h, const std::vector<CaseValues>& a,
                      const std::vector<CaseValues>& b) {
    CHECK(a.size() == b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        for (std::size_t i = 0; i < h.names.size(); ++i) {
            if (is_text_name(h.names[i])) {
                CHECK(a[k].texts[i] == b[k].texts[i]);
            } else {
                CHECK(same_value(a[k].values[i], b[k].values[i]));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFileSystem files;
    files.put("F.SYS", std::string(reinterpret_cast<const char*>(data), size));
    SystemFileReader reader(files.open_read("F.SYS"));
    const Pass first = read_pass(reader, size);
    // Every pass starts again from the top and sees the same file.
    const Pass second = read_pass(reader, size);
    CHECK(first.status == second.status);
    if (first.status != HeaderStatus::ok) return 0;
    const SystemFileHeader& h = first.header;
    CHECK(second.header.names == h.names && second.header.kind == h.kind &&
          second.header.value_type == h.value_type &&
          second.header.comment_records == h.comment_records);
    CHECK(first.damaged == second.damaged);
    check_same_cases(h, first.cases, second.cases);

    // Written again in the same value width, the names and cases come back.
    std::vector<std::string> comments;
    if (h.comment_records > 0) comments = {"Written again."};
    {
        SystemFileWriter writer(files.open_write("G.SYS"), h.names, {h.value_bytes(), comments});
        for (const CaseValues& c : first.cases) CHECK(writer.write_case(c));
        CHECK(writer.close());
    }
    SystemFileReader again(files.open_read("G.SYS"));
    const Pass copy = read_pass(again, files.get("G.SYS").size());
    CHECK(copy.status == HeaderStatus::ok);
    CHECK(copy.header.names == h.names);
    CHECK(copy.header.kind == 1 && copy.header.value_bytes() == h.value_bytes());
    CHECK(!copy.damaged);
    check_same_cases(h, first.cases, copy.cases);
    return 0;
}
