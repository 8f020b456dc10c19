/*
 * Reads and writes system files through a FramedFile of framed records. A file holds an optional
 * comment section opened by a triple whose third field is zero or less, then the triple N, K, T,
 * one 12-byte record per name, and one record per case with every numeric value first and every
 * text after. SystemFileReader::read_header starts each pass: it rewinds and resets the damage
 * status and the numeric-place cache, and then read_case or read_numbers decode the case read last
 * in record_. SystemFileWriter writes its whole header from its constructor, so write_case only
 * appends cases, and ok_ stays false from the first failed write until close reports it. Integers
 * are little-endian 16-bit and values little-endian IEEE reals of 4 or 8 bytes.
 */
#include "data/system_file.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/terminal_text.h"

namespace tavrin {

namespace {

// Little-endian signed 16-bit: bytes FB FF give 0xFFFB, which the casts turn into -5 on any host.
std::int16_t get_int16(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// Keeps only the low 16 bits of v in two's complement, low byte first: -5 is written as FB FF, and
// 70000 wraps to 4464.
void put_int16(unsigned char* p, int v) {
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    p[0] = static_cast<unsigned char>(u & 0xFF);
    p[1] = static_cast<unsigned char>(u >> 8);
}

// Goes through a byte buffer with memcpy, so an unaligned p is fine, and reverses the bytes only
// on a big-endian host, so the stored order is little-endian on every host.
template <typename T>
T get_little(const unsigned char* p) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, p, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}

// The mirror of get_little: v's native bytes are copied out, then reversed in place on a
// big-endian host.
template <typename T>
void put_little(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(p[i], p[sizeof(T) - 1 - i]);
    }
}

// A triple is one 6-byte record of three signed 16-bit fields; any status but ok, the end of the
// file included, fails and leaves a, b and c as they were.
bool read_triple(FramedFile& file, int& a, int& b, int& c) {
    unsigned char bytes[6];
    if (file.read_record({{bytes, sizeof bytes}}) != RecordStatus::ok) return false;
    a = get_int16(bytes);
    b = get_int16(bytes + 2);
    c = get_int16(bytes + 4);
    return true;
}

bool write_triple(FramedFile& file, int a, int b, int c) {
    unsigned char bytes[6];
    put_int16(bytes, a);
    put_int16(bytes + 2, b);
    put_int16(bytes + 4, c);
    return file.write_record({{bytes, sizeof bytes}});
}

// The comment records up to the first one that starts with "$", each read
// as its first `width` bytes; with the format's 72 their texts are kept.
bool read_comments(FramedFile& file, std::size_t width, SystemFileHeader& h) {
    char text[72];
    for (;;) {
        // With width 1 only text[0] is filled, which is all the "$" test needs; the loop ends only
        // at a "$" record or a failed read, so comments that never end fail the header.
        if (file.read_record({{text, width}}) != RecordStatus::ok) return false;
        ++h.comment_records;
        if (width == sizeof text) h.comments.emplace_back(text, sizeof text);
        if (text[0] == '$') return true;
    }
}

}  // namespace

HeaderStatus SystemFileReader::read_header(SystemFileHeader& header) {
    // Reset so damage that ended the previous pass is not reported by data_damaged before this
    // pass reads a case.
    last_case_ = RecordStatus::ok;
    // Emptied so read_numbers rebuilds its places for this header, even when the new list has as
    // many variables as the old one.
    numeric_place_.clear();
    if (!file_.rewind()) return HeaderStatus::failed;
    // Everything is built in h and moved into header only at the end, so every failure return
    // leaves the caller's header untouched.
    SystemFileHeader h;
    int a = 0, b = 0, c = 0;
    if (!read_triple(file_, a, b, c)) return HeaderStatus::failed;
    // A third field of zero or less opens the comments: 30, 0, 0 and 0, 0, -5 do, while 31, 0, 0
    // and 20, 11, -1 fail on the A + B limit.
    if (c <= 0) {
        if (a + b > 30) return HeaderStatus::failed;
        // Comment records run up to the first one that starts with "$"; only
        // that first character matters. Their texts are kept when each has
        // its 72 characters; a shorter record (another writer's) is a read
        // failure at that width, so the comments are then read again for
        // their first characters alone.
        if (!read_comments(file_, 72, h)) {
            // What the 72-wide try gathered is dropped, and the first triple is read again after
            // rewinding so the next record is the first comment.
            h.comment_records = 0;
            h.comments.clear();
            if (!file_.rewind() || !read_triple(file_, a, b, c) || !read_comments(file_, 1, h))
                return HeaderStatus::failed;
        }
        // After comments the next triple holds the real N, K, T; without them the first triple
        // already did.
        if (!read_triple(file_, a, b, c)) return HeaderStatus::failed;
    }
    h.variables = a;
    h.kind = b;
    h.value_type = c;
    // N of zero or less, -32768 from the 16-bit field included, fails; more than 256 gets its own
    // status.
    if (h.variables < 1) return HeaderStatus::failed;
    if (h.variables > max_variables) return HeaderStatus::too_many_variables;
    h.names.reserve(static_cast<std::size_t>(h.variables));
    for (int i = 0; i < h.variables; ++i) {
        char name[name_width];
        if (file_.read_record({{name, sizeof name}}) != RecordStatus::ok)
            return HeaderStatus::failed;
        // A control character in a name would act on the terminal when the
        // name is shown; no one can type one in a command anyway.
        std::string shown(name, sizeof name);
        mask_controls(shown);
        // Brings the name back to exactly 12 characters, padded with spaces, whatever length
        // mask_controls left it.
        shown.resize(sizeof name, ' ');
        h.names.push_back(std::move(shown));
        if (is_text_name(h.names.back())) {
            ++h.text_count;
        } else {
            ++h.numeric_count;
        }
    }
    header = std::move(h);
    return HeaderStatus::ok;
}

bool SystemFileReader::read_record(const SystemFileHeader& header) {
    // The record is the numeric values, then 12 bytes per text: two 64-bit numbers and one text
    // make 2 * 8 + 12 = 28 bytes. The status is kept for data_damaged.
    const std::size_t width = static_cast<std::size_t>(header.value_bytes());
    last_case_ = file_.read_record(width * static_cast<std::size_t>(header.numeric_count) +
                                       name_width * static_cast<std::size_t>(header.text_count),
                                   record_);
    return last_case_ == RecordStatus::ok;
}

double SystemFileReader::value(const SystemFileHeader& header, std::size_t number) const {
    // Numbers lead the record, so the number-th numeric value starts number * 4 or number * 8
    // bytes in.
    const unsigned char* p = record_ + number * static_cast<std::size_t>(header.value_bytes());
    if (header.value_type == 2) return get_little<double>(p);
    // Any type but 2 is 32-bit. The float nearest -1.0E36 widens to about -9.9999996E35, so it is
    // mapped back to exactly missing_value; every other float, even the one next to it, widens
    // unchanged.
    const float v = get_little<float>(p);
    return v == static_cast<float>(missing_value) ? missing_value : static_cast<double>(v);
}

std::int64_t SystemFileReader::most_cases(const SystemFileHeader& header) const {
    // Value bytes plus 12 per text, plus two framing bytes: five 64-bit numbers take 42, so a
    // 6300-byte file holds at most 150 cases.
    const std::uint64_t record = static_cast<std::uint64_t>(header.value_bytes()) *
                                     static_cast<std::uint64_t>(header.numeric_count) +
                                 name_width * static_cast<std::uint64_t>(header.text_count);
    return static_cast<std::int64_t>(file_.size() / (record + 2));
}

bool SystemFileReader::read_case(const SystemFileHeader& header, CaseValues& values) {
    if (!read_record(header)) return false;
    const auto n = static_cast<std::size_t>(header.variables);
    values.values.resize(n);
    values.texts.resize(n);
    // Numbers come first in the record, then texts; each goes back to its
    // variable's place in the name list.
    const std::size_t numeric_bytes = static_cast<std::size_t>(header.value_bytes()) *
                                      static_cast<std::size_t>(header.numeric_count);
    std::size_t number = 0;
    std::size_t text = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // With WHO$, X, CITY$, Y and 64-bit values, numeric_bytes is 16: X and Y come from offsets
        // 0 and 8, WHO$ from 16 and CITY$ from 28.
        if (is_text_name(header.names[i])) {
            const unsigned char* p = record_ + numeric_bytes + name_width * text++;
            values.texts[i].assign(reinterpret_cast<const char*>(p), name_width);
            // Each place is overwritten, so nothing from an earlier case lingers in the reused
            // CaseValues.
            values.values[i] = 0.0;
        } else {
            values.texts[i].clear();
            values.values[i] = value(header, number++);
        }
    }
    return true;
}

bool SystemFileReader::read_numbers(const SystemFileHeader& header,
                                    const std::vector<int>& positions, double* values) {
    const auto n = static_cast<std::size_t>(header.variables);
    // A text variable gets the place the next numeric one would have, so positions must name
    // numeric variables.
    if (numeric_place_.size() != n) {
        numeric_place_.assign(n, 0);
        std::size_t number = 0;
        for (std::size_t i = 0; i < n; ++i) {
            numeric_place_[i] = number;
            if (!is_text_name(header.names[i])) ++number;
        }
    }
    if (!read_record(header)) return false;
    for (std::size_t j = 0; j < positions.size(); ++j) {
        // values needs room for positions.size() entries, filled in the order of positions.
        values[j] = value(header, numeric_place_[static_cast<std::size_t>(positions[j])]);
    }
    return true;
}

SystemFileWriter::SystemFileWriter(std::unique_ptr<ByteFile> file, std::vector<std::string> names,
                                   SystemFileOptions options)
    : file_(std::move(file)), names_(std::move(names)), options_(std::move(options)) {
    write_header();
}

SystemFileWriter::SystemFileWriter(ByteFile& file, std::vector<std::string> names,
                                   SystemFileOptions options)
    : file_(file), names_(std::move(names)), options_(std::move(options)) {
    write_header();
}

void SystemFileWriter::write_header() {
    // Names are cut or padded to 12, so "       X" is written as "       X    ".
    for (std::string& name : names_) name.resize(name_width, ' ');
    const int n = static_cast<int>(names_.size());
    if (n < 1 || n > max_variables) {
        // No reader could take such a header back (and N is a 16-bit field).
        ok_ = false;
        return;
    }
    // Only 8 selects 64-bit values with T = 2; any other width writes T = 1 and 4-byte values, as
    // write_case does.
    const int type = options_.value_bytes == 8 ? 2 : 1;
    if (!options_.comments.empty()) {
        // The zero third field tells a reader comments follow, and A + B is exactly the limit of
        // 30. Writing before and-ing keeps ok_ false after a failure while later writes are still
        // made.
        ok_ = write_triple(file_, 30, 0, 0) && ok_;
        // The first line that starts with "$" ends the comments for a reader;
        // a line after it would be taken for the second header.
        bool ended = false;
        // Each line is a copy cut or padded to 72, so options_ keeps its lines; an empty line is
        // no end.
        for (std::string line : options_.comments) {
            ended = !line.empty() && line[0] == '$';
            line.resize(72, ' ');
            ok_ = file_.write_record({{line.data(), line.size()}}) && ok_;
            if (ended) break;
        }
        // A line of "$" and 71 spaces is added so a reader finds the end.
        if (!ended) {
            std::string end(72, ' ');
            end[0] = '$';
            ok_ = file_.write_record({{end.data(), end.size()}}) && ok_;
        }
    }
    ok_ = write_triple(file_, n, 1, type) && ok_;
    for (const std::string& name : names_) {
        ok_ = file_.write_record({{name.data(), name.size()}}) && ok_;
    }
}

bool SystemFileWriter::write_case(const CaseValues& values) {
    // The lists write_header refused; ok_ is already false for them.
    if (names_.empty() || names_.size() > static_cast<std::size_t>(max_variables)) return false;
    numbers_.clear();
    texts_.clear();
    const std::size_t width = options_.value_bytes == 8 ? 8 : 4;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (is_text_name(names_[i])) {
            // Cut to 12 and padded with spaces: "Carson City, NV" becomes "Carson City,"; a
            // missing entry gives 12 spaces.
            const std::string_view t = i < values.texts.size()
                                           ? std::string_view(values.texts[i]).substr(0, name_width)
                                           : std::string_view();
            texts_.append(t);
            texts_.append(name_width - t.size(), ' ');
        } else {
            // A place past the end of values is written as missing_value; narrowed to 32 bits it
            // becomes the float value() maps back.
            double v = i < values.values.size() ? values.values[i] : missing_value;
            unsigned char bytes[8];
            if (width == 8) {
                put_little<double>(bytes, v);
            } else {
                put_little<float>(bytes, static_cast<float>(v));
            }
            numbers_.insert(numbers_.end(), bytes, bytes + width);
        }
    }
    // One record in two pieces, numbers then texts, the order read_case expects; after any failure
    // every later call returns false.
    ok_ =
        file_.write_record({{numbers_.data(), numbers_.size()}, {texts_.data(), texts_.size()}}) &&
        ok_;
    return ok_;
}

bool SystemFileWriter::close() {
    // Closed even after a failure, and an earlier failure still makes close return false.
    ok_ = file_.close() && ok_;
    return ok_;
}

bool write_system_file(std::unique_ptr<ByteFile> file, const std::vector<std::string>& names,
                       const std::vector<const double*>& columns, int cases) {
    // The 72 "$" line ends the comments itself, so no line is added.
    SystemFileWriter writer(std::move(file), names, {8, {std::string(72, '$')}});
    CaseValues row;
    row.values.resize(names.size());
    for (int i = 0; i < cases; ++i) {
        // columns[j] must hold at least `cases` values.
        for (std::size_t j = 0; j < names.size(); ++j) row.values[j] = columns[j][i];
        // The result is not checked here: ok_ keeps any failure for close.
        writer.write_case(row);
    }
    return writer.close();
}

}  // namespace tavrin
