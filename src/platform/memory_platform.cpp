#include "platform/memory_platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tavrin {

namespace {

class MemoryByteFile final : public ByteFile {
public:
    explicit MemoryByteFile(std::shared_ptr<std::string> bytes,
                            std::size_t limit = std::string::npos)
        : bytes_(std::move(bytes)), limit_(limit) {}
    std::size_t read(void* data, std::size_t size) override {
        // The position is clamped to the current size, so a file shortened by rewrite or another
        // handle reads nothing. For example, with 10 bytes and position 12, n = min(size, 10 - 10)
        // = 0.
        std::size_t n = std::min(size, bytes_->size() - std::min(pos_, bytes_->size()));
        if (n != 0) std::memcpy(data, bytes_->data() + pos_, n);
        pos_ += n;
        return n;
    }
    bool write(const void* data, std::size_t size) override {
        // A position past the end is pulled back first; std::string::replace would throw on a
        // start beyond size().
        if (pos_ > bytes_->size()) pos_ = bytes_->size();
        if (limit_ != std::string::npos && pos_ + size > limit_) {
            // A full disk: what fits is written, the rest refused.
            const std::size_t fits = limit_ > pos_ ? limit_ - pos_ : 0;
            // Overwrites only the bytes already present from the position on and appends the rest,
            // so a write in the middle keeps the tail.
            bytes_->replace(pos_, std::min(fits, bytes_->size() - pos_),
                            static_cast<const char*>(data), fits);
            pos_ += fits;
            return false;
        }
        bytes_->replace(pos_, std::min(size, bytes_->size() - pos_), static_cast<const char*>(data),
                        size);
        pos_ += size;
        return true;
    }
    bool rewind() override {
        pos_ = 0;
        return true;
    }
    std::uint64_t size() const override { return bytes_->size(); }
    bool flush() override { return true; }
    bool cut_back(std::size_t size) override {
        // Never grows the file; only the position is pulled back to the new end.
        if (size < bytes_->size()) bytes_->resize(size);
        pos_ = std::min(pos_, size);
        return true;
    }

private:
    std::shared_ptr<std::string> bytes_;
    std::size_t limit_;
    std::size_t pos_ = 0;
};

class MemoryPrinter final : public TextSink {
public:
    explicit MemoryPrinter(std::shared_ptr<std::string> out) : out_(std::move(out)) {}
    bool write(std::string_view text) override {
        out_->append(text);
        return true;
    }
    bool flush() override { return true; }

private:
    std::shared_ptr<std::string> out_;
};

}  // namespace

std::string MemoryFileSystem::key(std::string_view name) const {
    // Upper-casing makes names that differ only in case reach the same entry.
    std::string k(name);
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

Existence MemoryFileSystem::exists(std::string_view name) {
    if (!is_valid_file_name(name)) return Existence::invalid_name;
    return files_.count(key(name)) != 0 ? Existence::present : Existence::absent;
}

std::unique_ptr<ByteFile> MemoryFileSystem::open_read(std::string_view name) {
    if (!is_valid_file_name(name)) return nullptr;
    auto it = files_.find(key(name));
    if (it == files_.end()) return nullptr;
    return std::make_unique<MemoryByteFile>(it->second);
}

std::unique_ptr<ByteFile> MemoryFileSystem::open_write(std::string_view name) {
    if (!is_valid_file_name(name)) return nullptr;
    auto bytes = std::make_shared<std::string>();
    // A new string takes the entry's place, so readers opened before keep the old bytes.
    files_[key(name)] = bytes;
    auto limit = limits_.find(key(name));
    return std::make_unique<MemoryByteFile>(
        bytes, limit == limits_.end() ? std::string::npos : limit->second);
}

bool MemoryFileSystem::replace(std::string_view name, std::string_view bytes) {
    if (!is_valid_file_name(name) || refuse_replace_) return false;
    auto limit = limits_.find(key(name));
    // The whole new length is checked against the limit; nothing is written when it is over.
    if (limit != limits_.end() && bytes.size() > limit->second) return false;  // a full disk
    put(std::string(name), std::string(bytes));
    return true;
}

std::unique_ptr<TextSink> MemoryFileSystem::open_printer() {
    if (!has_printer_) return nullptr;
    // The printer appends to the shared printed_ string, so printed() shows its text.
    return std::make_unique<MemoryPrinter>(printed_);
}

void MemoryFileSystem::put(const std::string& name, std::string bytes) {
    files_[key(name)] = std::make_shared<std::string>(std::move(bytes));
}

void MemoryFileSystem::rewrite(const std::string& name, std::string bytes) {
    auto it = files_.find(key(name));
    if (it == files_.end()) {
        put(name, std::move(bytes));
    } else {
        *it->second = std::move(bytes);
    }
}

void MemoryFileSystem::remove(const std::string& name) {
    files_.erase(key(name));
}

std::string MemoryFileSystem::get(const std::string& name) const {
    auto it = files_.find(key(name));
    return it == files_.end() ? std::string() : *it->second;
}

bool MemoryFileSystem::has(const std::string& name) const {
    return files_.count(key(name)) != 0;
}

}  // namespace tavrin
