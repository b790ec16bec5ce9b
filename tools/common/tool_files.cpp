// Whole-file reads and writes for the build tools.
#include "tool_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace kelvora::tools {

// Copies whole files to and from strings in binary mode; write_file fills a temporary neighbour
// first and renames it over the target only when complete.
bool read_file(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".new";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first so that the stream is closed even after a short write, and buffered bytes
    // that fail to reach the file prevent the rename.
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace kelvora::tools
