#include "platform/file_system.h"

namespace tavrin {

bool is_valid_file_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == ' ') return false;
    }
    std::size_t last = name.rfind('\\');
    std::string_view file = last == std::string_view::npos ? name : name.substr(last + 1);
    if (file.empty() || file.find('.') != file.rfind('.')) return false;
    if (file == "." || file.front() == '.') return false;
    // Directory parts may be "." or "..", but not empty (except a leading
    // separator, which starts at the root).
    std::size_t start = name.front() == '\\' ? 1 : 0;
    while (last != std::string_view::npos && start < last) {
        std::size_t next = name.find('\\', start);
        if (next == start) return false;
        start = next + 1;
    }
    return true;
}

}  // namespace tavrin
