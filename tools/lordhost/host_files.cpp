// Reading and writing the realm's files for the simulator: whole warrior
// records through the kit's codec, and text files by lines.
#include "host_files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "door/config_reader.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/paths.h"

namespace kelvora::lordhost {

namespace {

// Reads exactly size bytes at offset; false when the file is shorter or absent.
bool read_at(const std::string& path, off_t offset, uint8_t* bytes, size_t size) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    // At the end of the file pread returns fewer bytes, or 0 when offset lies past it, so a record
    // cut short fails the comparison below.
    const ssize_t got = pread(fd, bytes, size, offset);
    close(fd);
    return got == static_cast<ssize_t>(size);
}

} // namespace

std::optional<PlayerRecord> read_host_record(const std::string& lord_dir, int account) {
    // A negative account would turn into a negative file offset.
    if (account < 0) {
        return std::nullopt;
    }
    uint8_t bytes[kHostRecordSize];
    if (!read_at(find_host_file(lord_dir, "PLAYER.DAT"),
                 static_cast<off_t>(account) * static_cast<off_t>(kHostRecordSize), bytes,
                 sizeof bytes)) {
        return std::nullopt;
    }
    PlayerRecord rec = {};
    decode_host_record(bytes, rec);
    const std::string plain = plain_text(rec.name);
    // copy() adds no terminator: the last byte is left out for it, and rec was zeroed above.
    plain.copy(rec.plain_name, sizeof rec.plain_name - 1);
    rec.account = static_cast<int16_t>(account);
    return rec;
}

int count_host_records(const std::string& lord_dir) {
    struct stat info = {};
    if (stat(find_host_file(lord_dir, "PLAYER.DAT").c_str(), &info) != 0) {
        return 0;
    }
    // The division drops an incomplete record at the end: two and a half records count as 2. An
    // empty file gives 0, as a missing one does, and command_demo then makes the realm.
    return static_cast<int>(info.st_size / static_cast<off_t>(kHostRecordSize));
}

bool write_host_records(const std::string& lord_dir, const std::vector<PlayerRecord>& records) {
    // Record i starts at i * kHostRecordSize, so a warrior's index in the vector is the account
    // read_host_record finds it under.
    std::string bytes(records.size() * kHostRecordSize, '\0');
    for (size_t i = 0; i < records.size(); ++i) {
        encode_host_record(records[i], reinterpret_cast<uint8_t*>(&bytes[i * kHostRecordSize]));
    }
    return write_file(find_host_file(lord_dir, "PLAYER.DAT"), bytes);
}

std::string data_dir_of(const std::string& door_dir) {
    std::ifstream config(door_dir + "KELVORA.CFG", std::ios::binary);
    std::string dir = door_dir;
    std::string line;
    // The loop runs to the end so that a later DOORDIR replaces an earlier one; without a readable
    // file it never starts and door_dir stands.
    while (std::getline(config, line)) {
        ConfigLine parsed;
        if (parse_config_line(line.data(), line.size(), &parsed) &&
            strcasecmp(parsed.keyword, "DOORDIR") == 0) {
            dir = with_trailing_separator(parsed.value);
        }
    }
    return dir;
}

bool read_inventory_record(const std::string& door_dir, int account, PlayerRecord& rec) {
    if (account < 0) {
        return false;
    }
    uint8_t bytes[kInventoryRecordSize];
    if (!read_at(data_dir_of(door_dir) + "PLAYERS.INV",
                 static_cast<off_t>(account) * static_cast<off_t>(kInventoryRecordSize), bytes,
                 sizeof bytes)) {
        return false;
    }
    // Decoding waits for the whole record, which keeps rec untouched on failure.
    decode_inventory_record(bytes, rec);
    return true;
}

std::optional<std::vector<std::string>> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    // A last line without a line end is still kept, and an empty file gives an empty vector, not
    // nullopt.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing flushes the buffer, so a write that fails only then still shows in the state tested
    // below.
    out.close();
    return static_cast<bool>(out);
}

std::string plain_text(const char* name) {
    std::string plain;
    for (const char* at = name; *at != '\0'; ++at) {
        // "`2Bob" becomes "Bob". A back-quote at the very end has no code after it; stopping there
        // keeps at from stepping past the terminator.
        if (*at == '`') {
            if (at[1] == '\0') {
                break;
            }
            ++at;
            continue;
        }
        plain += *at;
    }
    return plain;
}

std::string absolute_path(const std::string& path) {
    std::error_code failed;
    std::filesystem::path full = std::filesystem::absolute(path, failed);
    if (failed) {
        return path;
    }
    // The folding works on the text alone, so the path need not exist and links are not followed:
    // "/r/door/../lord" becomes "/r/lord".
    std::string text = full.lexically_normal().string();
    // The size test keeps the root as "/".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string absolute_dir(const std::string& dir) {
    return with_trailing_separator(absolute_path(dir));
}

} // namespace kelvora::lordhost
