// System files: the header with and without comments, the names, cases in
// 32-bit and 64-bit form, the order of values in a case record, damaged
// files, and the writers' bytes. Files are built here byte by byte from the
// format's rules.
#include "data/system_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "sysfile_harness.h"

namespace tavrin {
namespace {

using Bytes = std::string;

// The same two's-complement little-endian field get_int16 reads: -5 gives FB FF.
Bytes int16(int v) {
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
// A triple as the single 6-byte record read_triple expects.
Bytes triple(int a, int b, int c) {
    return int16(a) + int16(b) + int16(c);
}
// IEEE reals, little-endian (the host is little-endian).
Bytes real64(double v) {
    Bytes b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}
Bytes real32(float v) {
    Bytes b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}
// Cuts s to width, then pads with spaces: padded("  Bob Smithson!", 12) is "  Bob Smiths".
Bytes padded(const std::string& s, std::size_t width) {
    Bytes b = s.substr(0, width);
    b.resize(width, ' ');
    return b;
}
// A comment at the format's width of 72, the width at which the reader keeps comment texts.
Bytes comment(const std::string& line) {
    return padded(line, 72);
}

// Records framed as blocks of at most 128 bytes between the two markers.
Bytes framed(const std::vector<Bytes>& records, bool end_marker = true) {
    // 0x4B opens every file; HeaderFailures changes it to show a file then fails.
    Bytes out = "\x4B";
    for (const Bytes& r : records) {
        std::size_t at = 0;
        // A do-while, so an empty record still gives one piece: two zero bytes and nothing
        // between.
        do {
            std::size_t rest = r.size() - at;
            // A piece is enclosed by the same byte on both sides: its length if it ends the
            // record, 0x81 if more follow. A 200-byte record becomes 0x81, 128 bytes, 0x81, then
            // 0x48, 72 bytes, 0x48.
            char lead = rest > 128 ? '\x81' : static_cast<char>(rest);
            std::size_t size = rest > 128 ? 128 : rest;
            out += lead + r.substr(at, size) + lead;
            at += size;
        } while (at < r.size());
    }
    // 0x82 ends the data; leaving it out gives a file that just stops.
    if (end_marker) out += '\x82';
    return out;
}

std::vector<Bytes> concat(std::vector<Bytes> a, const std::vector<Bytes>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Read {
    HeaderStatus status = HeaderStatus::failed;
    SystemFileHeader header;
    std::vector<CaseValues> cases;
    bool damaged = false;
};

// One reading pass: the header, cases until read_case returns false, then whether damage stopped
// it.
Read read_all(const Bytes& bytes) {
    MemoryFileSystem files;
    files.put("F.SYS", bytes);
    SystemFileReader reader(files.open_read("F.SYS"));
    Read r;
    r.status = reader.read_header(r.header);
    if (r.status != HeaderStatus::ok) return r;
    CaseValues values;
    while (reader.read_case(r.header, values)) r.cases.push_back(values);
    r.damaged = reader.data_damaged();
    return r;
}

// Names as stored: the stem right-aligned in the first eight places.
const Bytes name_x = "       X    ";
const Bytes name_y = "       Y    ";
const Bytes name_age = "     AGE    ";
// A "$" at index 8 makes CITY$ and WHO$ text variables; the others are numeric.
const Bytes name_city = "    CITY$   ";
const Bytes name_who = "     WHO$   ";

// One file in several headers: with no comments, with one comment, with a
// comment section whose "$" lines before the last do not start with "$".
TEST(SystemFileReader, WithAndWithoutCommentsReadTheSame) {
    // Two cases of three 64-bit values, 1e300 and missing_value among them, which must come back
    // exactly.
    const std::vector<Bytes> body = {
        triple(3, 1, 2),
        name_x,
        name_age,
        name_y,
        real64(1.5) + real64(-2.25) + real64(1e300),
        real64(0.0) + real64(missing_value) + real64(-7.0),
    };
    // The three-comment header has a negative third field, and its second comment has "$" only
    // after a space, so the comments end at "$$ the end". A + B of exactly 30 is the largest sum
    // the reader takes.
    const struct {
        const char* what;
        std::vector<Bytes> before;
        int comment_records;
    } cases[] = {
        {"no comments", {}, 0},
        {"one comment", {triple(30, 0, 0), comment("$")}, 1},
        {"three comments",
         {triple(0, 0, -5), comment("Weights of 2 boys."), comment(" $ not in the first place"),
          comment("$$ the end")},
         3},
        {"A + B exactly 30", {triple(15, 15, 0), comment("$")}, 1},
    };
    // Every header comes before the same body, so every reading must agree on N, K, T, names and
    // values.
    for (const auto& c : cases) {
        Read r = read_all(framed(concat(c.before, body)));
        ASSERT_EQ(r.status, HeaderStatus::ok) << c.what;
        EXPECT_EQ(r.header.variables, 3) << c.what;
        EXPECT_EQ(r.header.kind, 1) << c.what;
        EXPECT_EQ(r.header.value_type, 2) << c.what;
        EXPECT_EQ(r.header.names, (std::vector<std::string>{name_x, name_age, name_y})) << c.what;
        EXPECT_EQ(r.header.numeric_count, 3) << c.what;
        EXPECT_EQ(r.header.text_count, 0) << c.what;
        EXPECT_EQ(r.header.comment_records, c.comment_records) << c.what;
        ASSERT_EQ(r.cases.size(), 2u) << c.what;
        EXPECT_EQ(r.cases[0].values, (std::vector<double>{1.5, -2.25, 1e300})) << c.what;
        EXPECT_EQ(r.cases[1].values, (std::vector<double>{0.0, missing_value, -7.0})) << c.what;
        EXPECT_FALSE(r.damaged) << c.what;
    }
}

// Headers that make ReadHeader fail, or report too many variables; a failed
// read leaves the caller's header as it was.
TEST(SystemFileReader, HeaderFailures) {
    // An 8-byte case record, placed where a name would be when N = 0.
    const Bytes one_case = real64(1.0);
    // 256 copies of name_x: N = 256 is the most the reader takes, and the list less one name
    // leaves the header a name short.
    std::vector<Bytes> names_256;
    for (int i = 0; i < 256; ++i) names_256.push_back(name_x);
    // An empty comment fails at width 72 and again at width 1. In the bad-byte case, 1 + 8 + 1 +
    // 12 is the first name's closing length byte (0x4B, the framed triple, the name's opening
    // byte, its 12 characters); 0x0B there disagrees with the opening 12. N = 257 and 32767 report
    // too_many_variables before any name is read.
    const struct {
        const char* what;
        Bytes bytes;
        HeaderStatus status;
    } cases[] = {
        {"empty file", "", HeaderStatus::failed},
        {"only the markers", framed({}), HeaderStatus::failed},
        {"first byte not 0x4B", "\x4C" + framed({triple(1, 1, 2), name_x}).substr(1),
         HeaderStatus::failed},
        {"header of 4 bytes", framed({int16(1) + int16(1), name_x}), HeaderStatus::failed},
        {"A + B = 31 before comments", framed({triple(31, 0, 0), comment("$"), triple(1, 1, 2)}),
         HeaderStatus::failed},
        {"A + B = 31 with C negative", framed({triple(20, 11, -1), comment("$"), triple(1, 1, 2)}),
         HeaderStatus::failed},
        {"comments never end", framed({triple(30, 0, 0), comment("no"), comment("end")}),
         HeaderStatus::failed},
        {"comments run to the physical end",
         framed({triple(30, 0, 0), comment("no"), comment("end")}, false), HeaderStatus::failed},
        {"empty comment record", framed({triple(30, 0, 0), "", comment("$")}),
         HeaderStatus::failed},
        {"no second header", framed({triple(30, 0, 0), comment("$")}), HeaderStatus::failed},
        {"N = 0", framed({triple(0, 1, 2), one_case}), HeaderStatus::failed},
        {"N = -1", framed({triple(-1, 1, 2), name_x}), HeaderStatus::failed},
        {"N = -32768", framed({triple(-32768, 1, 2), name_x}), HeaderStatus::failed},
        {"N = 257", framed({triple(257, 1, 2), name_x}), HeaderStatus::too_many_variables},
        {"N = 32767", framed({triple(32767, 1, 2), name_x}), HeaderStatus::too_many_variables},
        {"N = 256 after comments",
         framed(concat({triple(30, 0, 0), comment("$"), triple(256, 1, 2)}, names_256)),
         HeaderStatus::ok},
        {"N = 256, one name short",
         framed(concat({triple(256, 1, 2)},
                       std::vector<Bytes>(names_256.begin() + 1, names_256.end()))),
         HeaderStatus::failed},
        {"name of 11 characters", framed({triple(1, 1, 2), name_x.substr(0, 11)}),
         HeaderStatus::failed},
        {"name with a bad trailing length byte",
         framed({triple(2, 1, 2), name_x, name_y}).replace(1 + 8 + 1 + 12, 1, "\x0B"),
         HeaderStatus::failed},
    };
    for (const auto& c : cases) {
        MemoryFileSystem files;
        files.put("F.SYS", c.bytes);
        SystemFileReader reader(files.open_read("F.SYS"));
        SystemFileHeader header;
        // Values no read could give, so any change by a failed read shows.
        header.variables = 99;
        header.kind = 98;
        header.names = {"untouched"};
        EXPECT_EQ(reader.read_header(header), c.status) << c.what;
        if (c.status != HeaderStatus::ok) {
            EXPECT_EQ(header.variables, 99) << c.what;
            EXPECT_EQ(header.kind, 98) << c.what;
            EXPECT_EQ(header.names, std::vector<std::string>{"untouched"}) << c.what;
        }
    }
}

// A value type other than 2 means 32-bit reals: they widen unchanged, and the
// 32-bit real nearest to -1.0E36 becomes exactly -1.0E36.
TEST(SystemFileReader, ThirtyTwoBitValuesWiden) {
    // The float nearest -1.0E36, as the assertion checks before anything relies on it.
    const float missing32 = -9.9999996e35f;
    ASSERT_EQ(missing32, static_cast<float>(-1.0e36));
    // Beside the missing code: the float one step toward zero, which must stay an ordinary value;
    // negative zero, whose sign must survive; and 3e38, near the largest float.
    const float values[] = {missing32, 1.5f, 0.1f, std::nextafter(missing32, 0.0f), -0.0f, 3e38f};
    const struct {
        int type;
        bool comments;
    } layouts[] = {{1, false}, {3, false}, {1, true}};
    for (const auto [type, comments] : layouts) {
        Bytes record;
        for (float v : values) record += real32(v);
        std::vector<Bytes> head = {triple(6, 1, type)};
        if (comments) head = {triple(30, 0, 0), comment("$"), triple(6, 1, type)};
        // Six numeric names and one 24-byte case of six floats.
        Read r = read_all(framed(concat(concat(head, std::vector<Bytes>(6, name_x)), {record})));
        ASSERT_EQ(r.status, HeaderStatus::ok) << type;
        EXPECT_EQ(r.header.value_bytes(), 4) << type;
        ASSERT_EQ(r.cases.size(), 1u) << type;
        const std::vector<double>& got = r.cases[0].values;
        EXPECT_EQ(got[0], -1.0e36) << type;
        EXPECT_EQ(got[1], 1.5) << type;
        EXPECT_EQ(got[2], static_cast<double>(0.1f)) << type;
        EXPECT_EQ(got[3], static_cast<double>(std::nextafter(missing32, 0.0f))) << type;
        EXPECT_NE(got[3], missing_value) << type;
        EXPECT_TRUE(got[4] == 0.0 && std::signbit(got[4])) << type;
        EXPECT_EQ(got[5], static_cast<double>(3e38f)) << type;
    }
}

// Numbers come first in a case record, then texts; the reader puts each back
// at its variable's place in the name list.
TEST(SystemFileReader, ValuesReturnToNameOrder) {
    // In the first layout each record holds X and Y as doubles, then the texts of WHO$ and CITY$;
    // the reader must give "Ann" to place 0 and "Reno" to place 2. "Bob Smithson" fills all 12
    // characters, so it needs no padding.
    const struct {
        const char* what;
        std::vector<Bytes> names;
        std::vector<Bytes> records;
        std::vector<std::vector<double>> values;      // at numeric places (0 elsewhere)
        std::vector<std::vector<std::string>> texts;  // at text places (empty elsewhere)
    } cases[] = {
        {"text, numeric, text, numeric",
         {name_who, name_x, name_city, name_y},
         {real64(1.5) + real64(-2.0) + padded("Ann", 12) + padded("Reno", 12),
          real64(missing_value) + real64(4.0) + padded("Bob Smithson", 12) + padded("", 12)},
         {{0, 1.5, 0, -2.0}, {0, missing_value, 0, 4.0}},
         {{padded("Ann", 12), "", padded("Reno", 12), ""},
          {"Bob Smithson", "", padded("", 12), ""}}},
        {"texts only",
         {name_city, name_who},
         {padded("Elko", 12) + padded("Cy", 12), padded("", 12) + padded("  x", 12)},
         {{0, 0}, {0, 0}},
         {{padded("Elko", 12), padded("Cy", 12)}, {padded("", 12), padded("  x", 12)}}},
    };
    for (const auto& c : cases) {
        // A 64-bit header N, 1, 2 for each layout's names.
        std::vector<Bytes> records = {triple(static_cast<int>(c.names.size()), 1, 2)};
        records = concat(concat(records, c.names), c.records);
        Read r = read_all(framed(records));
        ASSERT_EQ(r.status, HeaderStatus::ok) << c.what;
        ASSERT_EQ(r.cases.size(), c.values.size()) << c.what;
        for (std::size_t i = 0; i < r.cases.size(); ++i) {
            ASSERT_EQ(r.cases[i].values.size(), c.names.size()) << c.what;
            for (std::size_t j = 0; j < c.names.size(); ++j) {
                if (is_text_name(c.names[j])) {
                    EXPECT_EQ(r.cases[i].texts[j], c.texts[i][j]) << c.what << " " << i << "," << j;
                } else {
                    EXPECT_EQ(r.cases[i].values[j], c.values[i][j])
                        << c.what << " " << i << "," << j;
                }
            }
        }
    }
    // A text-only file with one blank 24-byte case: both counts come from the names alone.
    Read texts_only = read_all(framed({triple(2, 1, 2), name_city, name_who, padded("", 24)}));
    EXPECT_EQ(texts_only.header.text_count, 2);
    EXPECT_EQ(texts_only.header.numeric_count, 0);
}

// Case records after a good header: damage ends the data after the cases
// read so far, and the reader says so; a longer record gives its first bytes.
TEST(SystemFileReader, DamagedCaseRecordsEndTheData) {
    // X numeric and CITY$ text: each case record is 8 + 12 = 20 bytes.
    const std::vector<Bytes> head = {triple(2, 1, 2), name_x, name_city};
    const Bytes one = real64(1.0) + padded("a", 12);
    const Bytes two = real64(2.0) + padded("b", 12);
    // A short, empty or badly closed record, or a file that stops inside one, is damage after the
    // cases before it, and a later case is never delivered. A longer record gives its first 20
    // bytes, the 220-byte one spanning two pieces, and data after an end marker is ignored.
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t cases;
        bool damaged;
    } cases[] = {
        {"no cases", framed(head), 0, false},
        {"two cases", framed(concat(head, {one, two})), 2, false},
        {"two cases, no end marker", framed(concat(head, {one, two}), false), 2, false},
        {"second case one byte short", framed(concat(head, {one, two.substr(1), one})), 1, true},
        {"second case empty", framed(concat(head, {one, "", one})), 1, true},
        {"longer records", framed(concat(head, {one + "extra", two + Bytes(200, 'z')})), 2, false},
        {"bad trailing byte in the second case",
         framed(concat(head, {one, two}))
             .replace(framed(concat(head, {one})).size() + 20, 1, "\x13"),
         1, true},
        {"second case cut short", framed(concat(head, {one, two}), false).substr(0, 70), 1, true},
        {"bytes after the end marker", framed(concat(head, {one})) + framed({two}).substr(1), 1,
         false},
    };
    // framed(head + one) ends with its marker, whose index is the second case's opening byte in
    // the two-case file; its closing byte follows 20 data bytes later and is set to 0x13.
    for (const auto& c : cases) {
        // In the cut case the header takes 1 + 8 + 14 + 14 bytes and the first case 22 more,
        // ending at 59, so byte 70 falls inside the second case's data.
        Read r = read_all(c.bytes);
        ASSERT_EQ(r.status, HeaderStatus::ok) << c.what;
        ASSERT_EQ(r.cases.size(), c.cases) << c.what;
        EXPECT_EQ(r.damaged, c.damaged) << c.what;
        for (std::size_t k = 0; k < r.cases.size(); ++k) {
            // Case k holds k + 1 and the text "a" or "b".
            EXPECT_EQ(r.cases[k].values[0], k + 1.0) << c.what;
            EXPECT_EQ(r.cases[k].texts[1], padded(k == 0 ? "a" : "b", 12)) << c.what;
        }
    }
}

// A file with comments cut after any number of bytes: the header reads once
// the last name record is whole, and every whole case record is delivered.
TEST(SystemFileReader, TruncatedAnywhere) {
    // One comment, the "$" end, the header, two names and three 20-byte cases.
    const std::vector<Bytes> records = {triple(30, 0, 0),
                                        comment("Cut me."),
                                        comment("$"),
                                        triple(2, 1, 2),
                                        name_city,
                                        name_age,
                                        real64(1.0) + padded("one", 12),
                                        real64(2.0) + padded("two", 12),
                                        real64(3.0) + padded("three", 12)};
    const Bytes bytes = framed(records);
    std::vector<std::size_t> ends;  // where each record ends (all are under 129 bytes)
    std::size_t at = 1;
    // ends[k] is the offset just past record k: each one-piece record adds its length and two
    // length bytes to 1 for 0x4B, so the first triple ends at 9.
    for (const Bytes& r : records) ends.push_back(at += r.size() + 2);
    // Only the end marker follows the last record.
    ASSERT_EQ(bytes.size(), at + 1);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        Read r = read_all(bytes.substr(0, cut));
        // ends[5] is where the names end; any cut before it fails the header, comments cut short
        // included.
        if (cut < ends[5]) {
            EXPECT_EQ(r.status, HeaderStatus::failed) << "cut " << cut;
            continue;
        }
        ASSERT_EQ(r.status, HeaderStatus::ok) << "cut " << cut;
        std::size_t whole = 0;
        // Only cases wholly before the cut are delivered.
        for (std::size_t k = 6; k < ends.size(); ++k) whole += ends[k] <= cut ? 1 : 0;
        ASSERT_EQ(r.cases.size(), whole) << "cut " << cut;
        for (std::size_t k = 0; k < whole; ++k)
            EXPECT_EQ(r.cases[k].values[1], k + 1.0) << "cut " << cut;
        // A cut at a record's end, or the whole file, reads like a file without an end marker and
        // is not damage; a cut inside a record is.
        const bool between =
            cut == bytes.size() || std::find(ends.begin(), ends.end(), cut) != ends.end();
        EXPECT_EQ(r.damaged, !between) << "cut " << cut;
    }
}

// Every pass starts with ReadHeader, which rewinds: each pass sees the same
// cases, and the damage that ended one pass is no news at the start of the
// next.
TEST(SystemFileReader, ReadHeaderRewinds) {
    MemoryFileSystem files;
    // One variable, two 8-byte cases, then a 3-byte record that damages the data.
    files.put("F.SYS", framed({triple(1, 1, 2), name_x, real64(1), real64(2), "bad"}));
    SystemFileReader reader(files.open_read("F.SYS"));
    // The first pass stops after one case mid-file, the second meets the damage, and the third
    // checks that read_header cleared it.
    for (std::size_t stop : {1u, 3u, 3u}) {
        SystemFileHeader header;
        ASSERT_EQ(reader.read_header(header), HeaderStatus::ok);
        EXPECT_FALSE(reader.data_damaged()) << stop;
        CaseValues values;
        for (std::size_t k = 0; k < stop; ++k) {
            if (k == 2) {
                EXPECT_FALSE(reader.read_case(header, values));
                EXPECT_TRUE(reader.data_damaged());
                break;
            }
            ASSERT_TRUE(reader.read_case(header, values));
            EXPECT_EQ(values.values[0], k + 1.0);
        }
    }
}

// The result-file writer: header 30, 0, 0; one comment of 72 "$"; N, 1, 2;
// the names; 64-bit values; the end marker.
TEST(SystemFileWriter, ResultFileBytes) {
    // Names already 12 characters wide, so they compare as given.
    const std::vector<std::string> names = {"     SUM    ", "    DIFF    "};
    const double sum[] = {1.5, missing_value, 0.1};
    const double diff[] = {-2.0, 1e-300, 7.0};
    MemoryFileSystem files;
    ASSERT_TRUE(write_system_file(files.open_write("R.SYS"), names, {sum, diff}, 3));
    // No line follows the 72 "$" comment; missing_value and 1e-300 are written as their own 8
    // bytes.
    EXPECT_EQ(files.get("R.SYS"),
              framed({triple(30, 0, 0), Bytes(72, '$'), triple(2, 1, 2), names[0], names[1],
                      real64(1.5) + real64(-2.0), real64(missing_value) + real64(1e-300),
                      real64(0.1) + real64(7.0)}));
}

// The case writer: numbers before texts, texts cut or padded to 12, values
// narrowed for a 32-bit file, the comment lines ended by a "$" line.
TEST(SystemFileWriter, CaseRecordsAndComments) {
    // The writer gets CITY$ as text, "       X" of 8 characters, which it pads to name_x, and AGE:
    // each record holds X and AGE, then CITY$'s text. A 32-bit file stores missing as the float
    // nearest -1.0E36 with T = 1; an early "$" line drops "late", and an 80-character line is cut
    // to 72.
    const struct {
        const char* what;
        SystemFileOptions options;
        std::vector<Bytes> head;
        Bytes first_case;
    } cases[] = {
        {"64-bit, no comments",
         {8, {}},
         {triple(3, 1, 2)},
         real64(2.5) + real64(missing_value) + padded("Carson City,", 12)},
        {"32-bit, comments ended for the writer",
         {4, {"Made by a test."}},
         {triple(30, 0, 0), comment("Made by a test."), comment("$"), triple(3, 1, 1)},
         real32(2.5f) + real32(static_cast<float>(-1.0e36)) + padded("Carson City,", 12)},
        {"comments that end themselves",
         {8, {"One.", "$ done"}},
         {triple(30, 0, 0), comment("One."), comment("$ done"), triple(3, 1, 2)},
         real64(2.5) + real64(missing_value) + padded("Carson City,", 12)},
        // A "$" line before the last ends the comments: what follows it would
        // be read as the second header, so it is not written.
        {"a \"$\" line before the last",
         {8, {"$ early", "late"}},
         {triple(30, 0, 0), comment("$ early"), triple(3, 1, 2)},
         real64(2.5) + real64(missing_value) + padded("Carson City,", 12)},
        {"a long comment line is cut",
         {8, {Bytes(80, 'c')}},
         {triple(30, 0, 0), Bytes(72, 'c'), comment("$"), triple(3, 1, 2)},
         real64(2.5) + real64(missing_value) + padded("Carson City,", 12)},
    };
    for (const auto& c : cases) {
        MemoryFileSystem files;
        SystemFileWriter writer(files.open_write("W.SYS"), {name_city, "       X", name_age},
                                c.options);
        // Values and texts at every place: the writer takes what the names call for.
        EXPECT_TRUE(writer.write_case({{9.0, 2.5, missing_value}, {"Carson City, NV", "no", "no"}}))
            << c.what;
        EXPECT_TRUE(writer.write_case({{}, {}})) << c.what;  // missing and blank throughout
        EXPECT_TRUE(writer.close()) << c.what;
        // The second case gives missing for both numbers and 12 blanks for the text.
        const Bytes blank =
            c.options.value_bytes == 8
                ? real64(missing_value) + real64(missing_value)
                : real32(static_cast<float>(-1.0e36)) + real32(static_cast<float>(-1.0e36));
        EXPECT_EQ(files.get("W.SYS"),
                  framed(concat(
                      c.head, {name_city, name_x, name_age, c.first_case, blank + padded("", 12)})))
            << c.what;
        // The reader takes both cases back.
        Read back = read_all(files.get("W.SYS"));
        EXPECT_EQ(back.status, HeaderStatus::ok) << c.what;
        EXPECT_EQ(back.cases.size(), 2u) << c.what;
    }
}

// With no name or 257 names, even the requested comment is never written, so the file stays empty.
TEST(SystemFileWriter, RefusesNameListsNoReaderTakes) {
    for (std::size_t count : {0u, 257u}) {
        MemoryFileSystem files;
        SystemFileWriter writer(files.open_write("W.SYS"), std::vector<std::string>(count, name_x),
                                {8, {"x"}});
        EXPECT_FALSE(writer.write_case({{1.0}, {}})) << count;
        EXPECT_FALSE(writer.close()) << count;
        EXPECT_EQ(files.get("W.SYS"), "") << count;
    }
}

// The conformance suite's own reader takes what both writers make.
TEST(SystemFileWriter, ConformanceReaderReadsWhatIsWritten) {
    using testing::Cell;
    using testing::Missing;
    // Files built in memory are copied into dir for the suite's reader.
    testing::ScratchDir dir;
    {
        // Missing, 1e-300, 1e300 and negative zero in 64-bit form.
        const double post[] = {10.5, missing_value, -3.25, 1e-300};
        const double pre[] = {0.1, 2.0, 1e300, -0.0};
        MemoryFileSystem files;
        ASSERT_TRUE(write_system_file(files.open_write("R.SYS"), {"    POST    ", "     PRE    "},
                                      {post, pre}, 4));
        testing::write_file(dir.path("R.SYS"), files.get("R.SYS"));
        testing::ExpectedSystemFile want{
            {"POST", "PRE"},
            {{10.5, 0.1}, {Missing{}, 2.0}, {-3.25, 1e300}, {1e-300, -0.0}},
            8,
            std::vector<std::string>{Bytes(72, '$')}};
        EXPECT_EQ(testing::conformance_reader_disagreement(dir.path("R.SYS"), want), "");
    }
    for (int width : {8, 4}) {
        MemoryFileSystem files;
        {
            // WHO$ and CITY$ are text; X(1) and X(12) are numeric and lead each case record.
            SystemFileWriter writer(files.open_write("W.SYS"),
                                    {name_who, "       X(1) ", "       X(12)", name_city},
                                    {width, {"Two towns.", "$"}});
            writer.write_case({{0, 1.25, missing_value, 0}, {"Ann", "", "", "Reno"}});
            // Keeps its leading spaces and loses "on!" to the 12-character cut.
            writer.write_case({{0, -4.0, 0.1, 0}, {"  Bob Smithson!", "", "", ""}});
            ASSERT_TRUE(writer.close());
        }
        testing::write_file(dir.path("W.SYS"), files.get("W.SYS"));
        // A 32-bit file stores 0.1 as the nearest float, which widens to a different double.
        const double tenth = width == 8 ? 0.1 : static_cast<double>(0.1f);
        testing::ExpectedSystemFile want{
            {"WHO$", "X(1)", "X(12)", "CITY$"},
            {{std::string("Ann"), 1.25, Missing{}, std::string("Reno")},
             {std::string("  Bob Smiths"), -4.0, tenth, std::string("")}},
            width,
            std::vector<std::string>{"Two towns.", "$"}};
        EXPECT_EQ(testing::conformance_reader_disagreement(dir.path("W.SYS"), want), "") << width;
    }
}

// Fisher's iris data as the conformance suite ships it: 150 cases of five
// numeric variables, 64-bit values, one comment record. What this reader
// finds must be what the suite's reader finds.
TEST(SystemFileReader, ReadsTheConformanceIrisFile) {
    TAVRIN_NEEDS_CONFORMANCE_SUITE();
    const std::string iris = testing::conformance_suite() + "/data/IRIS.SYS";
    MemoryFileSystem files;
    files.put("IRIS.SYS", testing::read_file(iris));
    Read r = read_all(files.get("IRIS.SYS"));
    ASSERT_EQ(r.status, HeaderStatus::ok);
    EXPECT_EQ(r.header.variables, 5);
    EXPECT_EQ(r.header.kind, 1);
    EXPECT_EQ(r.header.value_bytes(), 8);
    EXPECT_EQ(r.header.comment_records, 1);
    EXPECT_EQ(r.header.names,
              (std::vector<std::string>{" SPECIES    ", "SEPALLEN    ", "SEPALWID    ",
                                        "PETALLEN    ", "PETALWID    "}));
    // 150 cases of five 64-bit values, with no damage.
    ASSERT_EQ(r.cases.size(), 150u);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.cases.front().values, (std::vector<double>{1, 5.1, 3.5, 1.4, 0.2}));
    EXPECT_EQ(r.cases.back().values, (std::vector<double>{3, 5.9, 3.0, 5.1, 1.8}));

    // The expected rows are the ones this reader found, so the suite's reader is checked against
    // them case by case.
    testing::ExpectedSystemFile want{{"SPECIES", "SEPALLEN", "SEPALWID", "PETALLEN", "PETALWID"},
                                     {},
                                     8,
                                     std::vector<std::string>{Bytes(72, '$')}};
    for (const CaseValues& c : r.cases) want.rows.emplace_back(c.values.begin(), c.values.end());
    EXPECT_EQ(testing::conformance_reader_disagreement(iris, want), "");
}

}  // namespace
}  // namespace tavrin
