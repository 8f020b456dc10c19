#include "platform/line_completion.h"

#include <algorithm>
#include <cctype>

namespace tavrin {
namespace {

bool is_separator(char c) {
    return c != '\0' && std::string_view(completion_separators).find(c) != std::string_view::npos;
}

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

bool starts_folded(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && equal_folded(text.substr(0, start.size()), start);
}

bool ends_folded(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && equal_folded(text.substr(text.size() - end.size()), end);
}

// The case the candidates come out in follows what has been typed.
bool typed_in_lower_case(std::string_view typed) {
    bool any_lower = false;
    for (char c : typed) {
        if (std::isupper(static_cast<unsigned char>(c))) return false;
        if (std::islower(static_cast<unsigned char>(c))) any_lower = true;
    }
    return any_lower;
}

std::string in_case(std::string_view word, bool lower_case) {
    std::string out(word);
    for (char& c : out) c = lower_case ? lower(c) : upper(c);
    return out;
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (is_separator(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The command a first word selects: by its first two letters, as the
// command reader recognises it.
const CompletionCommand* find_command(const CompletionWords& words, std::string_view first) {
    if (first.size() < 2) return nullptr;
    for (const CompletionCommand& command : words.commands) {
        if (command.word.size() >= 2 &&
            equal_folded(command.word.substr(0, 2), first.substr(0, 2))) {
            return &command;
        }
    }
    return nullptr;
}

// A host name that can be typed as (part of) a file name: the reader would
// cut it at a separator, and control characters and "\" cannot stand in it.
bool typable(std::string_view name) {
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\' || is_separator(c)) return false;
    }
    return !name.empty();
}

// The folder of `entries` that stands for the typed `part`: the exact name,
// else the first folder that differs only in case (as names are opened).
const FolderEntry* match_folder(const std::vector<FolderEntry>& entries, std::string_view part) {
    for (const FolderEntry& e : entries) {
        if (e.is_folder && e.name == part) return &e;
    }
    for (const FolderEntry& e : entries) {
        if (e.is_folder && equal_folded(e.name, part)) return &e;
    }
    return nullptr;
}

std::vector<std::string> file_candidates(std::string_view typed, std::string_view extension,
                                         const FolderLister& list_folder) {
    const std::size_t cut = typed.rfind('\\');
    const std::string_view folder_typed =
        cut == std::string_view::npos ? std::string_view() : typed.substr(0, cut + 1);
    const std::string_view stem = typed.substr(folder_typed.size());

    // The host folder of the typed one, part by part.
    std::string host;
    std::size_t pos = 0;
    if (!folder_typed.empty() && folder_typed.front() == '\\') {
        host = "/";
        pos = 1;
    }
    while (pos < folder_typed.size()) {
        const std::size_t next = folder_typed.find('\\', pos);
        const std::string_view part = folder_typed.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty()) return {};  // "A\\B" names no file
        if (part == "." || part == "..") {
            host += std::string(part) + "/";
            continue;
        }
        const FolderEntry* folder = match_folder(list_folder(host), part);
        if (folder == nullptr) return {};
        host += folder->name + "/";
    }

    const bool lower_case = typed_in_lower_case(typed);
    const bool hidden = !stem.empty() && stem.front() == '.';
    std::vector<std::string> found;
    for (const FolderEntry& e : list_folder(host)) {
        if (e.name == "." || e.name == ".." || !typable(e.name)) continue;
        if (e.name.front() == '.' && !hidden) continue;
        if (!starts_folded(e.name, stem)) continue;
        if (e.is_folder) {
            found.push_back(std::string(folder_typed) + in_case(e.name, lower_case) + "\\");
            continue;
        }
        // A file name takes its extension from the command: the stem must
        // be all that is typed, and a stem with a "." of its own would get a
        // second one, which names are refused for.
        if (e.name.size() <= extension.size() || !ends_folded(e.name, extension)) continue;
        const std::string_view base =
            std::string_view(e.name).substr(0, e.name.size() - extension.size());
        if (base.find('.') != std::string_view::npos) continue;
        found.push_back(std::string(folder_typed) + in_case(base, lower_case));
    }
    return found;
}

}  // namespace

Completion complete_line(std::string_view line, std::size_t cursor, const CompletionWords& words,
                         const FolderLister& list_folder) {
    cursor = std::min(cursor, line.size());
    std::size_t start = cursor;
    while (start > 0 && !is_separator(line[start - 1])) --start;
    std::size_t end = cursor;
    while (end < line.size() && !is_separator(line[end])) ++end;

    Completion result;
    result.start = start;
    const std::string_view typed = line.substr(start, cursor - start);
    const bool lower_case = typed_in_lower_case(typed);
    const std::vector<std::string> before = words_of(line.substr(0, start));
    std::vector<std::string>& found = result.candidates;

    if (before.empty()) {
        for (const CompletionCommand& command : words.commands) {
            if (starts_folded(command.word, typed))
                found.push_back(in_case(command.word, lower_case));
        }
    } else if (const CompletionCommand* command = find_command(words, before.front())) {
        const bool first_argument = before.size() == 1;
        switch (command->argument) {
            case CompletionArgument::variables: {
                // A variable named twice in one list is an error: the names
                // already on the line, before and after the cursor, are left out.
                std::vector<std::string> named(before.begin() + 1, before.end());
                for (std::string& w : words_of(line.substr(end))) named.push_back(std::move(w));
                for (const std::string& v : words.variables) {
                    if (!starts_folded(v, typed)) continue;
                    const bool used =
                        std::any_of(named.begin(), named.end(),
                                    [&](const std::string& w) { return equal_folded(w, v); });
                    if (!used) found.push_back(in_case(v, lower_case));
                }
                break;
            }
            case CompletionArgument::file:
                if (first_argument) found = file_candidates(typed, command->extension, list_folder);
                break;
            case CompletionArgument::choice:
                if (first_argument) {
                    for (const std::string& choice : command->choices) {
                        if (starts_folded(choice, typed))
                            found.push_back(in_case(choice, lower_case));
                    }
                }
                break;
            case CompletionArgument::none:
                break;
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return result;
}

std::string common_start(const std::vector<std::string>& candidates) {
    if (candidates.empty()) return {};
    std::string start = candidates.front();
    for (const std::string& c : candidates) {
        std::size_t n = 0;
        while (n < start.size() && n < c.size() && start[n] == c[n]) ++n;
        start.resize(n);
    }
    return start;
}

}  // namespace tavrin
