#include "session_harness.h"

#include "session/command_reader.h"

namespace tavrin::testing {

namespace {

// Collects what a system file writer produces.
class StringFile final : public ByteFile {
  public:
    explicit StringFile(std::string& out) : out_(out) {}
    std::size_t read(void*, std::size_t) override { return 0; }
    bool write(const void* data, std::size_t size) override {
        out_.append(static_cast<const char*>(data), size);
        return true;
    }
    bool rewind() override { return true; }
    bool flush() override { return true; }

  private:
    std::string& out_;
};

}  // namespace

std::string stored_name(const std::string& name) {
    if (!name.empty() && name.back() == '$') {
        std::string stem = name.substr(0, name.size() - 1);
        std::string field(8 - stem.size(), ' ');
        field += stem + "$";
        field.resize(12, ' ');
        return field;
    }
    return variable_token(name);
}

void SessionRun::put_data(const std::string& file, const std::vector<std::string>& names,
                          const std::vector<std::vector<double>>& rows) {
    std::string bytes;
    std::vector<std::string> stored;
    for (const std::string& n : names) stored.push_back(stored_name(n));
    SystemFileWriter writer(std::make_unique<StringFile>(bytes), stored, {8, {"Test data.", "$"}});
    for (const auto& row : rows) writer.write_case({row, {}});
    writer.close();
    host.files.put(file, bytes);
}

}  // namespace tavrin::testing
