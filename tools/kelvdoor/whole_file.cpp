// One bounded read of a regular file, the same for the drop file, LORD's
// INFO.<node> and its PLAYER.DAT.
#include "whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvora::kelvdoor {

// The size comes from the open descriptor, fixing both the buffer length and *whole before any
// byte is read; if opening or sizing fails, text and *whole stay untouched.
bool read_file_start(const std::string& path, size_t most, std::string* text, bool* whole,
                     std::string* error, Links links) {
    const int fd = open_regular_file(path.c_str(), O_RDONLY | O_CLOEXEC, 0666, links);
    if (fd < 0) {
        const Refusal refusal = refusal_of(path);
        *error = refusal != Refusal::none             ? refusal_words(refusal)
                 : errno == EINVAL || errno == EISDIR ? "not a regular file"
                                                      : std::strerror(errno);
        return false;
    }
    const long long size = open_file_size(fd);
    if (size < 0) {
        close(fd);
        *error = "its size is unknown";
        return false;
    }
    *whole = static_cast<unsigned long long>(size) <= most;
    // With most at 65536, a 300-byte file gets 300 bytes, a 70000-byte one only its first 65536.
    text->assign(*whole ? static_cast<size_t>(size) : most, '\0');
    size_t done = 0;
    while (done < text->size()) {
        const ssize_t got = read(fd, text->data() + done, text->size() - done);
        // A read may return less than asked, so each pass resumes at done.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = std::strerror(errno);
            close(fd);
            return false;
        }
        // The file shrank after it was measured; without this stop done would never reach the
        // buffer's size.
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    // Cuts the zero filler left by a short read.
    text->resize(done);
    return true;
}

} // namespace kelvora::kelvdoor
