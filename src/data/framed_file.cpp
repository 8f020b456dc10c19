/*
 * Reads and writes records in a framed byte stream over a ByteFile, where each record is cut into
 * blocks and each block is wrapped in the same length byte before and after it. A full_block lead
 * means a 128-byte block that the record continues past. Writes go straight to the host through
 * put, which latches any failure. Reads go through a 64 KiB look-ahead buffer that available
 * refills, so blocks are checked and copied where they lie. at_start_, at_end_ and writing_ decide
 * whether the start marker is checked or written, and whether rewind or close appends the end
 * marker.
 */
#include "data/framed_file.h"

#include <algorithm>
#include <vector>

namespace tavrin {

namespace {

// Large enough that reading costs little beside decoding, small beside
// any work area.
constexpr std::size_t read_ahead_bytes = 64 * 1024;

}  // namespace

bool FramedFile::get(std::uint8_t& byte) {
    if (available(1) == 0) return false;
    byte = ahead_[ahead_at_++];
    return true;
}

bool FramedFile::put(const void* data, std::size_t size) {
    // A zero-size put skips the host call. Once a write fails, write_failed_ stays set, so every
    // later put returns false.
    if (size != 0 && !file_->write(data, size)) write_failed_ = true;
    return !write_failed_;
}

std::size_t FramedFile::available(std::size_t wanted) {
    if (ahead_end_ - ahead_at_ < wanted) {
        // The buffer is allocated on the first read, so a file that is only written never holds
        // it.
        if (ahead_.empty()) ahead_.resize(read_ahead_bytes);
        // What is left moves to the front, and the rest of the room is read.
        std::copy(ahead_.data() + ahead_at_, ahead_.data() + ahead_end_, ahead_.data());
        ahead_end_ -= ahead_at_;
        ahead_at_ = 0;
        // The host may return fewer bytes than asked, so reading repeats until enough is buffered
        // or a read returns 0. The min below then reports the shortfall: with 129 wanted and 100
        // left, it returns 100.
        while (ahead_end_ < wanted) {
            const std::size_t got =
                file_->read(ahead_.data() + ahead_end_, ahead_.size() - ahead_end_);
            if (got == 0) break;
            ahead_end_ += got;
        }
    }
    return std::min(wanted, ahead_end_ - ahead_at_);
}

RecordStatus FramedFile::read_record(std::initializer_list<ReadItem> items) {
    return read_record(items.begin(), items.size());
}

RecordStatus FramedFile::read_record(const ReadItem* items, std::size_t count) {
    if (!file_ || at_end_) return RecordStatus::end_of_file;
    writing_ = false;
    std::uint8_t byte = 0;
    // The start marker is checked only on the first read after construction or rewind. An empty
    // file is an error here, not end_of_file.
    if (at_start_) {
        at_start_ = false;
        if (!get(byte)) {
            at_end_ = true;
            return RecordStatus::error;
        }
        if (byte != start_marker) return RecordStatus::error;
    }
    std::size_t item = 0;
    std::size_t offset = 0;  // bytes of the current item filled so far
    bool first_block = true;
    for (;;) {
        std::uint8_t lead = 0;
        if (!get(lead)) {
            at_end_ = true;
            // A missing lead where a record would start is a clean end; after a full block it
            // means the record was cut short.
            return first_block ? RecordStatus::end_of_file : RecordStatus::error;
        }
        if (first_block && lead == end_marker) {
            at_end_ = true;
            return RecordStatus::end_of_file;
        }
        // Only leads 0 to 128 and full_block pass, so an end marker after a full block is an
        // error.
        if (lead > block_size && lead != full_block) return RecordStatus::error;
        first_block = false;
        const std::size_t size = lead == full_block ? block_size : lead;
        // The block and its trailing length byte, read in place.
        if (available(size + 1) < size + 1) {
            ahead_at_ = ahead_end_;
            at_end_ = true;
            return RecordStatus::error;
        }
        const std::uint8_t* block = ahead_.data() + ahead_at_;
        ahead_at_ += size + 1;
        for (std::size_t k = 0; k < size;) {
            // This skips items already filled and zero-size items before copying.
            while (item < count && offset == items[item].size) {
                ++item;
                offset = 0;
            }
            if (item == count) break;  // the items are full: skip the rest
            std::size_t take = std::min(size - k, items[item].size - offset);
            std::copy(block + k, block + k + take,
                      static_cast<std::uint8_t*>(items[item].data) + offset);
            offset += take;
            k += take;
        }
        // The trailer is compared after copying, so items may already hold bytes when this returns
        // error.
        if (block[size] != lead) return RecordStatus::error;
        if (lead != full_block) break;
    }
    while (item < count && offset == items[item].size) {
        ++item;
        offset = 0;
    }
    // For example, a 2-byte record read into one 3-byte item leaves offset 2 short of 3, which is
    // an error.
    return item == count ? RecordStatus::ok : RecordStatus::error;
}

RecordStatus FramedFile::read_record(std::size_t size, const std::uint8_t*& data) {
    // The fast path applies only when the next record is one block of exactly `size` bytes. In
    // that case the lead, data and trailer sit together in ahead_, and data points into it until
    // the next refill moves them.
    if (file_ && !at_start_ && !at_end_ && size > 0 && size <= block_size &&
        available(size + 2) == size + 2 && ahead_[ahead_at_] == size &&
        ahead_[ahead_at_ + size + 1] == size) {
        writing_ = false;
        data = ahead_.data() + ahead_at_ + 1;
        ahead_at_ += size + 2;
        return RecordStatus::ok;
    }
    record_.resize(size);
    data = record_.data();
    return read_record({{record_.data(), size}});
}

bool FramedFile::write_record(std::initializer_list<WriteItem> items) {
    return write_record(items.begin(), items.size());
}

bool FramedFile::write_record(const WriteItem* items, std::size_t count) {
    if (!file_) return false;
    // The start marker is written once, before the first record of a file that has not been read.
    if (!writing_ && at_start_) {
        std::uint8_t start = start_marker;
        put(&start, 1);
        at_start_ = false;
    }
    writing_ = true;
    std::size_t remaining = 0;
    for (std::size_t i = 0; i < count; ++i) remaining += items[i].size;
    std::vector<std::uint8_t>& record = record_;
    record.clear();
    record.reserve(remaining);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = static_cast<const std::uint8_t*>(items[i].data);
        record.insert(record.end(), p, p + items[i].size);
    }
    std::size_t pos = 0;
    // do/while gives an empty record one block with lead 0.
    do {
        std::size_t rest = record.size() - pos;
        std::uint8_t lead = rest > block_size ? full_block : static_cast<std::uint8_t>(rest);
        std::size_t size = lead == full_block ? block_size : rest;
        put(&lead, 1);
        put(record.data() + pos, size);
        put(&lead, 1);
        pos += size;
    } while (pos < record.size());
    return !write_failed_;
}

bool FramedFile::rewind() {
    if (!file_) return false;
    // The end marker is added only if the last operation was a write, and it is flushed before the
    // host rewinds.
    if (writing_) {
        std::uint8_t end = end_marker;
        put(&end, 1);
        file_->flush();
        writing_ = false;
    }
    at_start_ = true;
    at_end_ = false;
    ahead_at_ = ahead_end_ = 0;
    return file_->rewind() && !write_failed_;
}

bool FramedFile::close() {
    if (!file_) return true;
    if (writing_) {
        std::uint8_t end = end_marker;
        put(&end, 1);
        writing_ = false;
    }
    bool ok = file_->flush() && !write_failed_;
    // Clearing file_ makes the destructor's close return at once. Resetting owned_ releases only a
    // file handed over by unique_ptr.
    file_ = nullptr;
    owned_.reset();
    return ok;
}

}  // namespace tavrin
