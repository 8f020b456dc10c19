// The framing of records: length bytes around blocks of at most 128 bytes,
// the start and end markers, and what a reader makes of damaged bytes.
#include "data/framed_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_platform.h"

namespace tavrin {
namespace {

using Bytes = std::string;

// `size` bytes that differ from their neighbours, so that a byte copied to
// the wrong place shows.
Bytes pattern(std::size_t size, int seed = 0) {
    Bytes b(size, '\0');
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + seed * 31 + 1) % 251);
    return b;
}

std::unique_ptr<FramedFile> open_bytes(MemoryFileSystem& files, const Bytes& bytes) {
    files.put("F", bytes);
    return std::make_unique<FramedFile>(files.open_read("F"));
}

// Reads one record of exactly `size` bytes, into an item or (in_place)
// where the reader holds it.
RecordStatus read_into(FramedFile& file, Bytes& out, std::size_t size, bool in_place = false) {
    out.assign(size, '\0');
    if (!in_place) return file.read_record({{out.data(), out.size()}});
    const std::uint8_t* data = nullptr;
    const RecordStatus status = file.read_record(size, data);
    if (status == RecordStatus::ok) out.assign(reinterpret_cast<const char*>(data), size);
    return status;
}

struct Block {
    unsigned lead;
    std::size_t data;
};

// A record of each length becomes exactly these blocks; each block is its
// leading byte, its data and the same byte again.
TEST(FramedFile, RecordLengthsGiveTheirLengthBytes) {
    const struct {
        std::size_t length;
        std::vector<Block> blocks;
    } cases[] = {
        {0, {{0x00, 0}}},
        {1, {{0x01, 1}}},
        {128, {{0x80, 128}}},
        {129, {{0x81, 128}, {0x01, 1}}},
        {300, {{0x81, 128}, {0x81, 128}, {0x2C, 44}}},
    };
    for (const auto& c : cases) {
        const Bytes record = pattern(c.length);
        Bytes expected = "\x4B";
        std::size_t at = 0;
        for (const Block& b : c.blocks) {
            expected += static_cast<char>(b.lead);
            expected += record.substr(at, b.data);
            expected += static_cast<char>(b.lead);
            at += b.data;
        }
        expected += '\x82';

        MemoryFileSystem files;
        {
            FramedFile out(files.open_write("F"));
            ASSERT_TRUE(out.write_record({{record.data(), record.size()}}));
            ASSERT_TRUE(out.close());
        }
        EXPECT_EQ(files.get("F"), expected) << c.length << " bytes";

        auto in = open_bytes(files, expected);
        Bytes got;
        EXPECT_EQ(read_into(*in, got, c.length), RecordStatus::ok) << c.length;
        EXPECT_EQ(got, record) << c.length;
        EXPECT_EQ(read_into(*in, got, 0), RecordStatus::end_of_file) << c.length;
    }
}

// Items are concatenated without separators, whatever the block edges; the
// reader's items need not match the writer's.
TEST(FramedFile, ItemsRunAcrossBlocks) {
    const Bytes a = pattern(100, 1), b = pattern(0), c = pattern(60, 2);
    MemoryFileSystem files;
    {
        FramedFile out(files.open_write("F"));
        out.write_record({{a.data(), a.size()}, {b.data(), b.size()}, {c.data(), c.size()}});
    }
    const Bytes whole = a + c;
    EXPECT_EQ(files.get("F"),
              "\x4B\x81" + whole.substr(0, 128) + "\x81\x20" + whole.substr(128) + "\x20\x82");
    FramedFile in(files.open_read("F"));
    Bytes x(127, '\0'), y(0, '\0'), z(33, '\0');
    ASSERT_EQ(in.read_record({{x.data(), x.size()}, {y.data(), 0}, {z.data(), z.size()}}),
              RecordStatus::ok);
    EXPECT_EQ(x + z, whole);
}

// A reader that asks for less than the record holds skips the rest of it,
// further blocks included; the next read returns the next record.
TEST(FramedFile, ShortItemListSkipsTheRestOfTheRecord) {
    const Bytes first = pattern(300, 3), second = pattern(5, 4), third = pattern(0);
    MemoryFileSystem files;
    {
        FramedFile out(files.open_write("F"));
        for (const Bytes* r : {&first, &second, &third}) out.write_record({{r->data(), r->size()}});
    }
    FramedFile in(files.open_read("F"));
    Bytes got;
    EXPECT_EQ(read_into(in, got, 10), RecordStatus::ok);
    EXPECT_EQ(got, first.substr(0, 10));
    EXPECT_EQ(read_into(in, got, 2), RecordStatus::ok);
    EXPECT_EQ(got, second.substr(0, 2));
    EXPECT_EQ(read_into(in, got, 0), RecordStatus::ok);
    EXPECT_EQ(read_into(in, got, 0), RecordStatus::end_of_file);
}

// Rewinding after writing ends the file with the end marker; the records can
// then be read from the start, and rewinding again reads them again.
TEST(FramedFile, RewindAfterWritingLeavesTheEndMarker) {
    const Bytes first = pattern(3, 5), second = pattern(129, 6);
    MemoryFileSystem files;
    FramedFile file(files.open_write("F"));
    file.write_record({{first.data(), first.size()}});
    file.write_record({{second.data(), second.size()}});
    ASSERT_TRUE(file.rewind());
    const Bytes bytes = files.get("F");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x82');
    EXPECT_EQ(bytes.size(), 1 + (3 + 2) + (128 + 2) + (1 + 2) + 1u);
    for (int pass = 0; pass < 2; ++pass) {
        Bytes got;
        EXPECT_EQ(read_into(file, got, 3), RecordStatus::ok);
        EXPECT_EQ(got, first);
        EXPECT_EQ(read_into(file, got, 129), RecordStatus::ok);
        EXPECT_EQ(got, second);
        EXPECT_EQ(read_into(file, got, 0), RecordStatus::end_of_file);
        EXPECT_EQ(read_into(file, got, 0), RecordStatus::end_of_file);
        ASSERT_TRUE(file.rewind());
    }
    EXPECT_EQ(files.get("F"), bytes);  // rewinding after reading adds nothing
}

// Each file is read record by record with items of `want` bytes; the
// statuses must come in this order.
TEST(FramedFile, ReadsWholeAndDamagedFiles) {
    const Bytes full = pattern(128);
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t want;
        std::vector<RecordStatus> statuses;
    } cases[] = {
        {"start and end marker only", "\x4B\x82", 0, {RecordStatus::end_of_file}},
        {"start marker only", "\x4B", 0, {RecordStatus::end_of_file}},
        {"empty file", "", 0, {RecordStatus::error}},
        {"first byte not 0x4B", Bytes("\x4C\x01x\x01\x82", 5), 1, {RecordStatus::error}},
        {"end marker first", "\x82", 0, {RecordStatus::error}},
        {"records then physical end",
         Bytes("\x4B\x01x\x01\x00\x00", 6),
         0,
         {RecordStatus::ok, RecordStatus::ok, RecordStatus::end_of_file}},
        {"nothing is read after the end marker",
         Bytes("\x4B\x82\x01x\x01", 5),
         1,
         {RecordStatus::end_of_file, RecordStatus::end_of_file}},
        {"trailing byte differs",
         "\x4B\x03"
         "abc\x04\x82",
         3,
         {RecordStatus::error}},
        {"trailing byte is the end marker",
         "\x4B\x03"
         "abc\x82",
         3,
         {RecordStatus::error}},
        {"record shorter than the items",
         "\x4B\x02"
         "ab\x02\x82",
         3,
         {RecordStatus::error}},
        {"empty record for one byte", Bytes("\x4B\x00\x00\x82", 4), 1, {RecordStatus::error}},
        {"cut inside the data",
         "\x4B\x05"
         "ab",
         2,
         {RecordStatus::error}},
        {"cut before the trailing byte",
         "\x4B\x02"
         "ab",
         2,
         {RecordStatus::error}},
        {"length byte above 0x81",
         "\x4B\x90"
         "abc",
         1,
         {RecordStatus::error}},
        {"0xFF as length byte", "\x4B\xFF\x82", 0, {RecordStatus::error}},
        {"0x81 chain to the end of the file",
         "\x4B\x81" + full + "\x81",
         128,
         {RecordStatus::error}},
        {"0x81 chain cut inside a block",
         "\x4B\x81" + full + "\x81\x81" + full.substr(0, 9),
         128,
         {RecordStatus::error}},
        {"0x81 block followed by the end marker",
         "\x4B\x81" + full + "\x81\x82",
         128,
         {RecordStatus::error}},
        {"0x81 block with another trailing byte",
         "\x4B\x81" + full + "\x80\x01x\x01\x82",
         128,
         {RecordStatus::error}},
        {"0x81 block then a last block",
         "\x4B\x81" + full + "\x81\x01x\x01\x82",
         129,
         {RecordStatus::ok, RecordStatus::end_of_file}},
    };
    for (bool in_place : {false, true}) {
        for (const auto& c : cases) {
            MemoryFileSystem files;
            auto file = open_bytes(files, c.bytes);
            for (std::size_t i = 0; i < c.statuses.size(); ++i) {
                Bytes got;
                EXPECT_EQ(read_into(*file, got, c.want, in_place), c.statuses[i])
                    << c.what << ", read " << i + 1 << (in_place ? ", in place" : "");
            }
        }
    }
}

// A well-formed file cut after any number of bytes: every record that lies
// wholly before the cut reads back intact; a record cut short is an error;
// a cut between records is the end of the file.
TEST(FramedFile, TruncatedAnywhere) {
    const std::vector<Bytes> records = {pattern(6, 1), pattern(0), pattern(129, 2), pattern(300, 3),
                                        pattern(1, 4)};
    MemoryFileSystem files;
    {
        FramedFile out(files.open_write("F"));
        for (const Bytes& r : records) out.write_record({{r.data(), r.size()}});
    }
    const Bytes bytes = files.get("F");
    // Where each record ends: after its blocks, each 2 bytes longer than its data.
    std::vector<std::size_t> ends;
    std::size_t at = 1;
    for (const Bytes& r : records) {
        std::size_t blocks = r.empty() ? 1 : (r.size() + 127) / 128;
        at += r.size() + 2 * blocks;
        ends.push_back(at);
    }
    ASSERT_EQ(bytes.size(), at + 1);

    for (bool in_place : {false, true}) {
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            auto file = open_bytes(files, bytes.substr(0, cut));
            std::size_t whole = 0;
            while (whole < records.size() && ends[whole] <= cut) ++whole;
            const bool between = cut >= 1 && (cut == 1 || (whole > 0 && ends[whole - 1] == cut));
            for (std::size_t i = 0; i < whole; ++i) {
                Bytes got;
                ASSERT_EQ(read_into(*file, got, records[i].size(), in_place), RecordStatus::ok)
                    << "cut " << cut;
                EXPECT_EQ(got, records[i]) << "cut " << cut;
            }
            Bytes got;
            const std::size_t next = whole < records.size() ? records[whole].size() : 0;
            EXPECT_EQ(read_into(*file, got, next, in_place),
                      between ? RecordStatus::end_of_file : RecordStatus::error)
                << "cut " << cut << (in_place ? ", in place" : "");
        }
    }
}

// A file far larger than what the reader reads ahead at a time: records
// that straddle each piece it reads come back whole, rewinding starts over.
TEST(FramedFile, LargeFileReadsBackWhole) {
    std::vector<Bytes> records;
    for (int i = 0; i < 3000; ++i) records.push_back(pattern(static_cast<std::size_t>(i % 131), i));
    MemoryFileSystem files;
    {
        FramedFile out(files.open_write("F"));
        for (const Bytes& r : records) out.write_record({{r.data(), r.size()}});
    }
    ASSERT_GT(files.get("F").size(), 3u * 65536);
    FramedFile in(files.open_read("F"));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            Bytes got;
            ASSERT_EQ(read_into(in, got, records[i].size(), i % 2 == 0), RecordStatus::ok) << i;
            ASSERT_EQ(got, records[i]) << i;
        }
        Bytes got;
        EXPECT_EQ(read_into(in, got, 0), RecordStatus::end_of_file);
        ASSERT_TRUE(in.rewind());
    }
}

}  // namespace
}  // namespace tavrin
