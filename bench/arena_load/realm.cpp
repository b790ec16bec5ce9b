// Making the load run's realm and reading it back: host records through the kit's
// codec, node files and the door log by their documented names.
#include "realm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "igm_sdk/common/types.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/warrior.h"

namespace kelvora::bench {

namespace {

// seat stamps INFO files with this time and info_rewritten looks for any other, so a changed time
// means the file was written after the seating.
constexpr time_t kAgedTime = 946684800; // 2000-01-01, before any run

std::string first_word(const std::string& text) {
    return text.substr(0, text.find(' '));
}

// Splits at the first blank alone: "Red Iron Fox" gives "Iron Fox". A one-word name gives an empty
// string, which seat still writes as a line of its own so that the lines after it keep their
// places.
std::string after_first_word(const std::string& text) {
    const size_t blank = text.find(' ');
    return blank == std::string::npos ? "" : text.substr(blank + 1);
}

// Holds an open file description lock on the whole of fd for one change, as the
// program's own writers do (it waits here instead of retrying).
bool lock_whole(int fd, short type) {
    // Zeroed start and length, counted from SEEK_SET, cover the file from its first byte to its
    // end however far it grows. An open file description lock also needs l_pid to be 0.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    // The lock belongs to the open file description, so the callers' close(fd) gives it up and no
    // unlock call is needed.
    return fcntl(fd, F_OFD_SETLKW, &lock) == 0;
}

} // namespace

// root_ stays empty until make has its directory, so a realm that was not made removes nothing.
LoadRealm::~LoadRealm() {
    if (root_.empty()) {
        return;
    }
    if (keep_) {
        std::fprintf(stderr, "realm kept in %s\n", root_.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

bool LoadRealm::make(const std::string& build_dir, int players, int nodes, int npcs,
                     int inactivity_seconds, std::string* error) {
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-load-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a temporary directory";
        return false;
    }
    // Set before lordhost runs, so that the destructor also clears away a realm left half made by
    // a failure below.
    root_ = pattern + "/";
    lord_dir_ = root_ + "lord/";
    door_dir_ = root_ + "door/";
    const std::string lordhost = build_dir + "/lordhost";
    // The door directory is made from the LORD directory, hence the && between the two runs.
    // Standard error is left open, so lordhost's own complaints still reach the terminal.
    const std::string command = lordhost + " make " + lord_dir_ + " --players " +
                                std::to_string(players) + " --nodes " + std::to_string(nodes) +
                                " >/dev/null && " + lordhost + " door " + door_dir_ + " " +
                                build_dir + " --nodes " + std::to_string(nodes) + " --npcs " +
                                std::to_string(npcs) + " --lord " + lord_dir_ + " >/dev/null";
    if (std::system(command.c_str()) != 0) {
        *error = "lordhost could not make the realm";
        return false;
    }
    // The toolkit reads its own keywords from the same file; the last one counts.
    std::ofstream config(door_dir_ + "KELVORA.CFG", std::ios::app);
    config << "InactivityTimeout " << inactivity_seconds << "\n";
    if (!config) {
        *error = "cannot write the realm's inactivity time-out";
        return false;
    }
    return true;
}

// bytes must have room for kHostRecordSize bytes. Records lie end to end from account 0, and an
// account past the end of the file gives a short read, which counts as a failure.
bool LoadRealm::read_record(int account, unsigned char* bytes) const {
    const int fd = open((lord_dir_ + "PLAYER.DAT").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const off_t at = static_cast<off_t>(account) * static_cast<off_t>(kHostRecordSize);
    const bool read_whole = lock_whole(fd, F_RDLCK) && pread(fd, bytes, kHostRecordSize, at) ==
                                                           static_cast<ssize_t>(kHostRecordSize);
    close(fd);
    return read_whole;
}

// Reads, changes and writes the record under one exclusive lock, so that no change by another
// locking writer falls between the read and the write and gets lost. rec receives the whole
// decoded record with the new mark in it; when the lock or the read fails it is left untouched.
bool LoadRealm::set_on_now(int account, int value, PlayerRecord* rec) const {
    const int fd = open((lord_dir_ + "PLAYER.DAT").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char bytes[kHostRecordSize];
    const off_t at = static_cast<off_t>(account) * static_cast<off_t>(kHostRecordSize);
    bool done = lock_whole(fd, F_WRLCK) &&
                pread(fd, bytes, sizeof bytes, at) == static_cast<ssize_t>(sizeof bytes);
    if (done) {
        *rec = {};
        decode_host_record(bytes, *rec);
        rec->on_now = static_cast<uint8_t>(value);
        encode_host_record(*rec, bytes);
        done = pwrite(fd, bytes, sizeof bytes, at) == static_cast<ssize_t>(sizeof bytes);
    }
    close(fd);
    return done;
}

bool LoadRealm::mark_unwritten(int account) const {
    PlayerRecord rec;
    return set_on_now(account, kUnwrittenMark, &rec);
}

// Marks the warrior first, because that step also brings back the record from which the names and
// level in INFO are taken. A false return may leave the mark set.
bool LoadRealm::seat(int node, int account) {
    PlayerRecord rec;
    if (!set_on_now(account, 1, &rec)) {
        return false;
    }
    const std::string alias = strip(rec.name);
    const std::string real_name = rec.real_name;
    const std::string status = alias + " - Level " + std::to_string(rec.level) +
                               " - L.O.R.D. node " + std::to_string(node);
    // Port 1 at 38400 baud: a remote caller, whose hang-up takes the warrior off line.
    const std::string lines[] = {
        std::to_string(account),
        "3",
        "RIP NO",
        "FAIRY NO",
        "60",
        alias,
        first_word(real_name),
        after_first_word(real_name),
        "1",
        "38400",
        "0",
        "FOSSIL",
        status,
        "CLEAN MODE OFF",
    };
    const std::string path = lord_dir_ + "INFO." + std::to_string(node);
    {
        // The inner scope closes the stream before the file is dated; a later flush would put the
        // present time over the aged one.
        std::ofstream info(path, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) {
            info << line << "\n";
        }
        if (!info) {
            return false;
        }
    }
    const timespec times[2] = {{kAgedTime, 0}, {kAgedTime, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string LoadRealm::plain_name(int account) const {
    unsigned char bytes[kHostRecordSize];
    if (!read_record(account, bytes)) {
        return "";
    }
    PlayerRecord rec = {};
    decode_host_record(bytes, rec);
    return strip(rec.name);
}

// An empty result means the record could not be read, which keeps a failure apart from a warrior
// whose mark is 0.
std::optional<int> LoadRealm::on_now(int account) const {
    unsigned char bytes[kHostRecordSize];
    if (!read_record(account, bytes)) {
        return std::nullopt;
    }
    PlayerRecord rec = {};
    decode_host_record(bytes, rec);
    return rec.on_now;
}

bool LoadRealm::info_rewritten(int node) const {
    struct stat info = {};
    return stat((lord_dir_ + "INFO." + std::to_string(node)).c_str(), &info) == 0 &&
           info.st_mtime != kAgedTime;
}

// An empty file has size 0 and so still exists; -1 alone means absent.
bool LoadRealm::exists(const char* stem, int node) const {
    return size_of(stem, node) >= 0;
}

long LoadRealm::size_of(const char* stem, int node) const {
    struct stat info = {};
    const std::string path = door_dir_ + stem + "." + std::to_string(node);
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

bool LoadRealm::npcs_made() const {
    return access((door_dir_ + "NPC.DAT").c_str(), F_OK) == 0;
}

// Counts lines where the text after the time starts at column 10: two characters of "> " and eight
// of HH:MM:SS. A missing log counts 0.
int LoadRealm::log_endings(int node) const {
    char name[32];
    // The node is padded to three digits: node 7 has KELV007.LOG.
    std::snprintf(name, sizeof name, "KELV%3.3d.LOG", node);
    std::ifstream log(door_dir_ + name);
    int count = 0;
    std::string line;
    while (std::getline(log, line)) {
        // "> HH:MM:SS  Session ended: <how> (errorlevel N)"
        if (line.rfind("> ", 0) == 0 && line.find("  Session ended: ") == 10) {
            ++count;
        }
    }
    return count;
}

// A header starts with ten dashes and ends in the node. Comparing the end from its comma on keeps
// node 2 from matching a line that ends in ", node 12", and the size test keeps the subtraction
// from wrapping on a short line.
int LoadRealm::log_headers(int node) const {
    char name[32];
    std::snprintf(name, sizeof name, "KELV%3.3d.LOG", node);
    std::ifstream log(door_dir_ + name);
    const std::string ending = ", node " + std::to_string(node);
    int count = 0;
    std::string line;
    while (std::getline(log, line)) {
        if (line.rfind("----------", 0) == 0 && line.size() >= ending.size() &&
            line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace kelvora::bench
