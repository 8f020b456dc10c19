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

    // Appends one record holding the items' bytes. False when the host
    // refused a write.
    bool write_record(std::initializer_list<WriteItem> items);
    bool write_record(const WriteItem* items, std::size_t count);

    // After writing, ends the file with the end marker; then back to the start.
    bool rewind();
    // After writing, ends the file with the end marker and hands it to the host.
    bool close();

private:
    bool get(std::uint8_t& byte);
    bool put(const void* data, std::size_t size);

    std::unique_ptr<ByteFile> owned_;
    ByteFile* file_;
    std::vector<std::uint8_t> record_;  // a record being written, its room kept
    bool at_start_ = true;              // the start marker is still to be checked or written
    bool writing_ = false;              // the last operation was a write
    bool write_failed_ = false;
    bool at_end_ = false;  // end of file reached by reading
};

}  // namespace tavrin
