// SendArchive over arbitrary archive bytes: whatever a damaged or hostile
// archive holds, the display ends, stays inside its buffers and never hangs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/art_cipher.h"

namespace {

std::string directory;

[[noreturn]] void exit_hook(int) {
    std::abort(); // nothing in the display may end the session
}

// Input lines enciphered under the topic's key, so that arbitrary art reaches the
// display; a line the scheme refuses goes in raw.
std::string archive_of_lines(const char* topic, const uint8_t* data, size_t size) {
    std::string archive;
    std::string line;
    kelvora::encipher_art_line(topic, &line);
    archive = "@#" + line + "\r\n";
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string plain = text.substr(start, end - start);
        archive += (kelvora::encipher_art_line(plain, &line) ? line : plain) + "\r\n";
        start = end + 1;
    }
    return archive;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelvora-fuzz-art-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    directory = pattern + "/";
    std::atexit([] { std::filesystem::remove_all(directory); });
    std::snprintf(kelvora::doorpath, sizeof kelvora::doorpath, "%s", directory.c_str());
    od_reset_for_tests();
    od_use_memory_link();
    od_set_exit_hook(exit_hook);
    od_control.inactivity_timeout = 0;
    od_control.user_timelimit = 60;
    od_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the archive, whether the rest is the archive's bytes or
    // lines of art to encipher, and whether a key is waiting.
    const int kinds[] = {kelvora::kArchiveRip, kelvora::kArchiveAnsi, kelvora::kArchiveAscii};
    const char* names[] = {"KELVRIP.ART", "KELVANS.ART", "KELVASC.ART"};
    const uint8_t choice = size > 0 ? data[0] : 0;
    const int mode = choice % 3;
    const char* topic = (choice & 0x40) != 0 ? "KELV0001" : "empty";
    const uint8_t* rest = size > 0 ? data + 1 : data;
    const size_t rest_size = size > 0 ? size - 1 : 0;
    const std::string bytes = (choice & 0x20) != 0
                                  ? archive_of_lines(topic, rest, rest_size)
                                  : std::string(reinterpret_cast<const char*>(rest), rest_size);
    const std::string path = directory + names[mode];
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::abort();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    if ((choice & 0x80) != 0) {
        memory_link_type("k");
    }
    kelvora::SendArchive(topic, kinds[mode]);
    while (od_get_key(false) != 0) {
    }
    memory_link_take_output();
    std::remove(path.c_str());
    return 0;
}
