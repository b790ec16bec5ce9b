// Fuzzes LORD's module list, 3RDPARTY.DAT as the sysop's host left it: adding the
// module's entry must leave exactly one line that names it (in either form, read as
// the host reads it), and removing it again must leave none, whatever else the file
// holds.
#include <strings.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "igm_sdk/config/install.h"

namespace {

constexpr const char* kCommandLine = "/door/kelvora * /lord/";
constexpr const char* kMajorBbsLine = "/door/kelvora * /lord/ MBBS";

std::string list_path() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("kelvora-fuzz-3RDPARTY-" + std::to_string(getpid()) + ".DAT"))
                                        .string();
    return path;
}

// The lines that name the module, read as the host's C reader reads them (up to a
// NUL), plain or with the Major BBS word; current counts those in the plain form.
int entries(const std::string& text, int* current = nullptr) {
    int count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        line = line.substr(0, line.find('\0'));
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        const bool plain = strcasecmp(line.c_str(), kCommandLine) == 0;
        if (plain || strcasecmp(line.c_str(), kMajorBbsLine) == 0) {
            ++count;
        }
        if (plain && current != nullptr) {
            ++*current;
        }
        start = end + 1;
    }
    return count;
}

std::string read_back(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = list_path();
    const std::string original(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original;

    const kelvora::ModuleListChange added =
        kelvora::add_module_entry(path, kCommandLine, "The Realm of Kelvora");
    const std::string after_add = read_back(path);
    int current = 0;
    const int listed = entries(after_add, &current);
    if (added == kelvora::ModuleListChange::changed ||
        added == kelvora::ModuleListChange::unchanged) {
        if (listed != 1 || current != 1) {
            __builtin_trap();
        }
    } else if (after_add != original) {
        __builtin_trap();
    }
    kelvora::remove_module_entry(path, kCommandLine);
    if (entries(read_back(path)) != 0) {
        __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
