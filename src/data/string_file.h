// A byte file in memory: read from a string, or written into one. System
// files are made and taken apart in memory this way before they meet a disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tavrin {

class StringByteFile final : public ByteFile {
public:
    explicit StringByteFile(std::string_view bytes) : in_(bytes) {}
    explicit StringByteFile(std::string* out) : out_(out) {}
    std::size_t read(void* data, std::size_t size) override {
        const std::size_t n = std::min(size, in_.size() - pos_);
        if (n != 0) std::memcpy(data, in_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    bool write(const void* data, std::size_t size) override {
        if (out_ == nullptr) return false;
        out_->append(static_cast<const char*>(data), size);
        return true;
    }
    bool rewind() override {
        pos_ = 0;
        return out_ == nullptr;  // what was written stays written
    }
    bool flush() override { return true; }

private:
    std::string_view in_;
    std::string* out_ = nullptr;
    std::size_t pos_ = 0;
};

}  // namespace tavrin
