// Path rules of the program: directories end in '/', the host game's files are
// matched whatever the letter case of their names on disk (DOS names are written
// in any case by the tools that copy them), and node texts are checked before
// they go into file names.
#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

std::string with_trailing_separator(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') {
        return dir;
    }
    return dir + '/';
}

std::string find_host_file(const std::string& dir, const std::string& name) {
    const std::string exact = dir + name;
    // Whatever stands at the exact name is the file, even a link: the opener
    // judges it.
    struct stat info = {};
    if (lstat(exact.c_str(), &info) == 0) {
        return exact;
    }
    DIR* entries = opendir(dir.empty() ? "." : dir.c_str());
    if (entries == nullptr) {
        return exact;
    }
    std::string found = exact;
    while (const struct dirent* entry = readdir(entries)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = dir + entry->d_name;
            break;
        }
    }
    closedir(entries);
    return found;
}

bool is_valid_node_text(const char* text) {
    const size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length == 0 || length > 4 || text[0] == '0') {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

std::string program_directory(const char* argv0) {
    // A program started by path keeps the directory it was started from, so a
    // door directory that links to the program keeps its own configuration.
    if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr) {
        std::string dir(argv0, std::strrchr(argv0, '/') + 1);
        while (dir.rfind("./", 0) == 0) {
            dir.erase(0, 2);
        }
        if (dir.empty() || dir[0] != '/') {
            char cwd[PATH_MAX];
            if (getcwd(cwd, sizeof cwd) == nullptr) {
                return "";
            }
            dir = with_trailing_separator(cwd) + dir;
        }
        return dir;
    }
    // Found through PATH: the file the kernel ran.
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return "";
    }
    exe[length] = '\0';
    const char* slash = std::strrchr(exe, '/');
    return slash == nullptr ? "" : std::string(static_cast<const char*>(exe), slash + 1);
}
