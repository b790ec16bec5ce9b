// Fuzzes LORD's module list, 3RDPARTY.DAT as the sysop's host left it: adding the
// module's entry must leave exactly one line that names it, and removing it again
// must leave none, whatever else the file holds.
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

std::string list_path() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("kelvora-fuzz-3RDPARTY-" + std::to_string(getpid()) + ".DAT"))
                                        .string();
    return path;
}

// The lines that name the module, compared as the installer compares them.
int entries(const std::string& text) {
    int count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        if (strcasecmp(line.c_str(), kCommandLine) == 0) {
            ++count;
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
    if (added == kelvora::ModuleListChange::changed &&
        entries(after_add) != entries(original) + 1) {
        __builtin_trap();
    }
    if (entries(after_add) < 1 && added != kelvora::ModuleListChange::no_memory) {
        __builtin_trap();
    }
    kelvora::remove_module_entry(path, kCommandLine);
    if (entries(read_back(path)) != 0) {
        __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
