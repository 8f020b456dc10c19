// The byte container of system files: a start marker 0x4B, records cut
// into blocks of at most 128 bytes framed by length bytes, and an end
// marker 0x82.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/file_system.h"

namespace tavrin {

enum class RecordStatus { ok, end_of_file, error };

// A piece of a record: `size` bytes at `data`.
struct ReadItem {
    void* data;
    std::size_t size;
};
struct WriteItem {
    const void* data;
    std::size_t size;
};

class FramedFile {
public:
    static constexpr std::uint8_t start_marker = 0x4B;
    static constexpr std::uint8_t end_marker = 0x82;
    static constexpr std::uint8_t full_block = 0x81;
    static constexpr std::size_t block_size = 128;

    explicit FramedFile(std::unique_ptr<ByteFile> file)
        : owned_(std::move(file)), file_(owned_.get()) {}
    // A file that stays its owner's: close() only lets go of it.
    explicit FramedFile(ByteFile& file) : file_(&file) {}
    ~FramedFile() { close(); }
    FramedFile(const FramedFile&) = delete;
    FramedFile& operator=(const FramedFile&) = delete;

    // Fills the items, in order, from the next record. The rest of a longer
    // record is skipped; a shorter record is an error.
    RecordStatus read_record(std::initializer_list<ReadItem> items);
    RecordStatus read_record(const ReadItem* items, std::size_t count);

    // The next record's first `size` bytes, as read_record would fill one
    // item of that size, at `data`: where the record is a single block of
    // that size (every case record of up to 128 bytes) its bytes are used
    // where they were read, else they are copied. Valid until the next read.
    RecordStatus read_record(std::size_t size, const std::uint8_t*& data);

    // Appends one record holding the items' bytes. False when the host
    // refused a write.
    bool write_record(std::initializer_list<WriteItem> items);
    bool write_record(const WriteItem* items, std::size_t count);

    // After writing, ends the file with the end marker; then back to the start.
    bool rewind();
    // After writing, ends the file with the end marker and hands it to the host.
    bool close();
    // The file's size in bytes, 0 where the host cannot tell.
    std::uint64_t size() const { return file_ ? file_->size() : 0; }

private:
    bool get(std::uint8_t& byte);
    // Makes up to `wanted` bytes readable side by side in ahead_ from
    // ahead_at_ (fewer at the end of the file); returns how many.
    std::size_t available(std::size_t wanted);
    bool put(const void* data, std::size_t size);

    std::unique_ptr<ByteFile> owned_;
    ByteFile* file_;
    // A record being written, or one read by pieces; its room kept.
    std::vector<std::uint8_t> record_;
    bool at_start_ = true;  // the start marker is still to be checked or written
    bool writing_ = false;  // the last operation was a write
    bool write_failed_ = false;
    bool at_end_ = false;  // end of file reached by reading
    // Bytes read from the file ahead of the records: a million cases are
    // read in large pieces rather than byte by byte. Emptied on rewind; a
    // file is read or written between rewinds, never both.
    std::vector<std::uint8_t> ahead_;
    std::size_t ahead_at_ = 0;
    std::size_t ahead_end_ = 0;
};

}  // namespace tavrin
