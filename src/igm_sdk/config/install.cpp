// Adding and removing the module's entry in 3RDPARTY.DAT. The list is read whole,
// the new list is built in memory from the old bytes, and it replaces the old
// file in one rename: the host game, reading it on another node, never sees half
// of an entry, and lines the module did not write pass through untouched.
#include "igm_sdk/config/install.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "igm_sdk/config/replace_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace kelvora {

namespace {

struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};

// The whole list in memory, in a buffer of its own so that running out of memory
// is an answer and not the end of the process.
struct ListBytes {
    std::unique_ptr<char, FreeBytes> data;
    size_t size = 0;
    size_t capacity = 0;

    // Room for extra more bytes; false when there is no memory for them.
    bool reserve(size_t extra) {
        if (size + extra <= capacity) {
            return true;
        }
        const size_t wanted = size + extra > capacity * 2 ? size + extra : capacity * 2;
        char* grown = static_cast<char*>(std::realloc(data.get(), wanted));
        if (grown == nullptr) {
            return false;
        }
        data.release();
        data.reset(grown);
        capacity = wanted;
        return true;
    }
    void append(const char* bytes, size_t length) {
        std::memcpy(data.get() + size, bytes, length);
        size += length;
    }
};

enum class ReadResult { read, missing, failed, no_memory, no_memory_for_rest };

ReadResult read_list(const std::string& path, ListBytes* list) {
    // The sysop may keep the list elsewhere behind a link of their own.
    const int fd = open_regular_file(path.c_str(), O_RDONLY, 0666, Links::owned_by_user_or_root);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    }
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ReadResult::failed;
    }
    // The size is a first guess only: the list may grow while it is read, and
    // the buffer then doubles each time it fills.
    size_t room = static_cast<size_t>(info.st_size) + 1;
    ReadResult result = ReadResult::read;
    for (;;) {
        if (list->size == list->capacity && !list->reserve(room)) {
            result = list->size == 0 ? ReadResult::no_memory : ReadResult::no_memory_for_rest;
            break;
        }
        const ssize_t got = read(fd, list->data.get() + list->size, list->capacity - list->size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            result = got == 0 ? ReadResult::read : ReadResult::failed;
            break;
        }
        list->size += static_cast<size_t>(got);
        room = list->size;
    }
    close(fd);
    return result;
}

// One line of the list: its text, and its text with the line end it has.
struct Line {
    const char* start;
    size_t length;       // up to the '\n'
    size_t whole_length; // with the '\n' when there is one
};

// The line that starts at offset (offset < size).
Line line_at(const char* bytes, size_t size, size_t offset) {
    const char* start = bytes + offset;
    const void* end = std::memchr(start, '\n', size - offset);
    if (end == nullptr) {
        return {start, size - offset, size - offset};
    }
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - start);
    return {start, length, length + 1};
}

// The module's command line in both its forms, as lines are matched against it.
struct EntryForms {
    std::string plain;   // without the Major BBS word
    std::string current; // the form an installation writes now
};

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t';
}

EntryForms entry_forms(const std::string& command_line) {
    size_t length = command_line.size();
    while (length > 0 && is_blank(command_line[length - 1])) {
        --length;
    }
    std::string plain = command_line.substr(0, length);
    if (length > 4 && strncasecmp(plain.c_str() + length - 4, "MBBS", 4) == 0 &&
        is_blank(plain[length - 5])) {
        length -= 4;
        while (length > 0 && is_blank(plain[length - 1])) {
            --length;
        }
        plain.resize(length);
    }
    return {plain, command_line};
}

// How much of a line the host sees: a C reader stops at a NUL, and the CR of a
// DOS line end and trailing blanks are no part of a command line.
size_t visible_length(const Line& line) {
    const void* nul = std::memchr(line.start, '\0', line.length);
    size_t length = nul == nullptr
                        ? line.length
                        : static_cast<size_t>(static_cast<const char*>(nul) - line.start);
    while (length > 0 && (line.start[length - 1] == '\r' || is_blank(line.start[length - 1]))) {
        --length;
    }
    return length;
}

// Whether the line is the module's entry, plain or with the Major BBS word.
bool is_entry_line(const Line& line, const EntryForms& forms) {
    const size_t length = visible_length(line);
    const std::string& plain = forms.plain;
    if (length < plain.size() || strncasecmp(line.start, plain.c_str(), plain.size()) != 0) {
        return false;
    }
    if (length == plain.size()) {
        return true;
    }
    size_t at = plain.size();
    if (!is_blank(line.start[at])) {
        return false;
    }
    while (at < length && is_blank(line.start[at])) {
        ++at;
    }
    return length - at == 4 && strncasecmp(line.start + at, "MBBS", 4) == 0;
}

// Whether the line is the entry exactly as an installation writes it now.
bool is_current_entry_line(const Line& line, const EntryForms& forms) {
    return visible_length(line) == forms.current.size() &&
           strncasecmp(line.start, forms.current.c_str(), forms.current.size()) == 0;
}

// Offset past the title that follows an entry line ending at offset: the next
// line, unless that is an entry line itself.
size_t skip_title(const ListBytes& list, size_t offset, const EntryForms& forms) {
    if (offset >= list.size) {
        return offset;
    }
    const Line next = line_at(list.data.get(), list.size, offset);
    return is_entry_line(next, forms) ? offset : offset + next.whole_length;
}

// A list written on DOS keeps its CR LF line ends for the lines added to it.
const char* line_end_of(const ListBytes& list) {
    for (size_t i = 1; i < list.size; ++i) {
        if (list.data.get()[i] == '\n' && list.data.get()[i - 1] == '\r') {
            return "\r\n";
        }
    }
    return "\n";
}

ModuleListChange write_list(const std::string& path, const ListBytes& list) {
    return replace_file(path, list.data.get(), list.size) ? ModuleListChange::changed
                                                          : ModuleListChange::cannot_write;
}

} // namespace

std::string module_list_path(const std::string& host_dir) {
    return find_host_file(host_dir, "3RDPARTY.DAT");
}

ModuleListChange add_module_entry(const std::string& path, const std::string& command_line,
                                  const std::string& title) {
    ListBytes list;
    const ReadResult read = read_list(path, &list);
    if (read == ReadResult::failed) {
        return ModuleListChange::cannot_read;
    }
    if (read == ReadResult::no_memory || read == ReadResult::no_memory_for_rest) {
        return ModuleListChange::no_memory;
    }
    const EntryForms forms = entry_forms(command_line);
    int entries = 0;
    bool current = false;
    for (size_t offset = 0; offset < list.size;) {
        const Line line = line_at(list.data.get(), list.size, offset);
        if (is_entry_line(line, forms) && ++entries == 1) {
            current = is_current_entry_line(line, forms);
        }
        offset += line.whole_length;
    }
    if (entries == 1 && current) {
        return ModuleListChange::unchanged;
    }
    const char* line_end = line_end_of(list);
    const size_t end_length = std::strlen(line_end);
    ListBytes updated;
    if (!updated.reserve(list.size + end_length * 3 + command_line.size() + title.size())) {
        return ModuleListChange::no_memory;
    }
    const auto append_entry = [&] {
        updated.append(command_line.data(), command_line.size());
        updated.append(line_end, end_length);
        updated.append(title.data(), title.size());
        updated.append(line_end, end_length);
    };
    // Other lines are copied as they are; the first entry becomes the current
    // one where it stands, and any further entry is left out with its title.
    bool placed = false;
    for (size_t offset = 0; offset < list.size;) {
        const Line line = line_at(list.data.get(), list.size, offset);
        offset += line.whole_length;
        if (!is_entry_line(line, forms)) {
            updated.append(line.start, line.whole_length);
            continue;
        }
        offset = skip_title(list, offset, forms);
        if (!placed) {
            append_entry();
            placed = true;
        }
    }
    if (!placed) {
        if (updated.size > 0 && updated.data.get()[updated.size - 1] != '\n') {
            updated.append(line_end, end_length);
        }
        append_entry();
    }
    return write_list(path, updated);
}

ModuleListChange remove_module_entry(const std::string& path, const std::string& command_line) {
    ListBytes list;
    switch (read_list(path, &list)) {
    case ReadResult::missing:
    case ReadResult::failed:
        return ModuleListChange::cannot_read;
    case ReadResult::no_memory:
        return ModuleListChange::no_memory;
    case ReadResult::no_memory_for_rest:
        return ModuleListChange::no_memory_for_rest;
    case ReadResult::read:
        break;
    }
    if (list.size == 0) {
        return ModuleListChange::empty;
    }
    // The kept lines move up in place; they never overtake the line being read.
    const EntryForms forms = entry_forms(command_line);
    char* bytes = list.data.get();
    size_t kept = 0;
    bool removed = false;
    for (size_t offset = 0; offset < list.size;) {
        const Line line = line_at(bytes, list.size, offset);
        offset += line.whole_length;
        if (!is_entry_line(line, forms)) {
            std::memmove(bytes + kept, line.start, line.whole_length);
            kept += line.whole_length;
            continue;
        }
        removed = true;
        offset = skip_title(list, offset, forms);
    }
    if (!removed) {
        return ModuleListChange::unchanged;
    }
    list.size = kept;
    return write_list(path, list);
}

} // namespace kelvora
