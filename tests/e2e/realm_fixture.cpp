// Making a realm for a test with the built lordhost, running the program with
// captured output, and reading the realm's files back through the kit's codec.
#include "realm_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "igm_sdk/store/record_codec.h"
#include "unit/platform/board_user.h"

namespace kelvora::e2e {

namespace {

// Both age() and still_aged() use this one value, so a file counts as untouched only while its
// time still equals it to the second.
constexpr time_t kAgedTime = 946684800; // 2000-01-01, long before any test ran

// A short read counts as a failure: when the file ends before offset + size the result is nullopt.
// read_warrior() relies on this to tell that PLAYERS.INV does not reach as far as an account's
// record.
std::optional<std::vector<uint8_t>> read_bytes_at(const std::string& path, off_t offset,
                                                  size_t size) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    const ssize_t got = pread(fd, bytes.data(), size, offset);
    close(fd);
    if (got != static_cast<ssize_t>(size)) {
        return std::nullopt;
    }
    return bytes;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is closed before its state is tested, because buffered text may reach the file
    // only at the close and a full disk would show up only then.
    out.close();
    return static_cast<bool>(out);
}

} // namespace

bool path_exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // An empty file gives an empty string, not nullopt: copying nothing sets the fail bit on text,
    // but str() still returns what it holds.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Status stays unset not only after a timeout but also when argv is empty or a pipe or the fork
// fails, so callers that compare it with a number treat all of these as failures.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& env, std::chrono::milliseconds timeout,
                          bool as_board_user) {
    ProcessResult result;
    int out_pipe[2];
    int err_pipe[2];
    if (argv.empty() || pipe(out_pipe) != 0) {
        return result;
    }
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    // execv wants writable char pointers, so the words are copied and args points into the copies.
    // Changing words after this loop would leave those pointers dangling.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words) {
        args.push_back(word.data());
    }
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // putenv keeps the pointer instead of copying the text. That works here because env lives
        // on in the child's copy of the memory until execv replaces it.
        for (const std::string& entry : env) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        // The user is changed before chdir and execv, so both are tried with that user's rights.
        // The exit codes tell the failed step apart: 125 for the user, 126 for the directory, 127
        // for the program itself.
        if (as_board_user && !become_board_user()) {
            _exit(125);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        execv(args[0], args.data());
        // Reached only when execv failed. _exit skips the exit handlers and stdio buffers the
        // child inherited from the test process, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent must drop its write ends, or the pipes would never report end of file and the
    // loop below would run until the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (child < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    bool killed = false;
    // Both pipes are drained together. Reading one to its end first could block the program for
    // good once it had filled the other.
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            killed = true;
            break;
        }
        // Waits in slices of at most 100 ms: with 250 ms left it polls for 100, with 40 ms left
        // for 40. A signal that interrupts the poll is not an error.
        const int polled = poll(fds, 2, static_cast<int>(std::min<long>(left.count(), 100)));
        if (polled < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A finished pipe has fd -1, which poll skips. A hang-up is read like data, since
            // bytes may still be waiting before the end of file.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    // The child is reaped on every path, also after SIGKILL, so no zombie stays behind; an
    // interrupted wait is repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!killed) {
        // A child ended by a signal gives 128 plus its number, so SIGTERM (15) becomes 143.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

RealmFixture::RealmFixture(RealmOptions options) : options_(options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-e2e-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern. On failure root_ stays empty, which
    // tells the destructor that there is nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr) {
        setup_log_ = "cannot make a temporary directory";
        return;
    }
    root_ = pattern + "/";
    std::string base = root_;
    // Adds directories of up to 60 letters until base plus the five characters of "lord/" or
    // "door/" reaches dir_length. With a base of 30 and dir_length 200 it grows to 91, 152 and
    // then, with a name of 43, to 196, so the paths are 201 long. The loop condition keeps the
    // subtraction above zero, and a dir_length of 0 adds nothing.
    for (char name = 'a'; base.size() + 5 < options_.dir_length; ++name) {
        base +=
            std::string(std::min<size_t>(60, options_.dir_length - base.size() - 5), name) + "/";
    }
    lord_dir_ = base + "lord/";
    door_dir_ = base + "door/";
    std::vector<std::string> door_args = {"door",
                                          door_dir_,
                                          KELVORA_BUILD_DIR,
                                          "--nodes",
                                          std::to_string(options_.nodes),
                                          "--npcs",
                                          std::to_string(options_.npcs),
                                          "--lord",
                                          lord_dir_};
    if (options_.utf8) {
        door_args.push_back("--utf8");
    }
    // The door step runs only when the make step succeeded; ready_ needs both.
    ready_ = run_lordhost({"make", lord_dir_, "--players", std::to_string(options_.players),
                           "--nodes", std::to_string(options_.nodes)}) &&
             run_lordhost(door_args);
}

RealmFixture::~RealmFixture() {
    if (root_.empty()) {
        return;
    }
    if (std::getenv("KELVORA_KEEP_REALMS") != nullptr) {
        std::fprintf(stderr, "realm kept in %s\n", root_.c_str());
        return;
    }
    // The error code keeps remove_all from throwing out of a destructor; a directory that cannot
    // be removed is left without a message.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

bool RealmFixture::run_lordhost(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(KELVORA_BUILD_DIR) + "/lordhost"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = run_process(argv, root_);
    // The output is kept on success too, so setup_log() shows the steps before the one that
    // failed. An unset status never equals 0, so a timeout counts as failure.
    setup_log_ += result.out + result.err;
    return result.status == 0;
}

PtyOptions RealmFixture::visit_options(int node) const {
    PtyOptions options;
    options.argv = {program(), std::to_string(node), lord_dir_};
    options.env = {"KELVORA_SEED=1", "TERM=ansi"};
    options.cwd = lord_dir_;
    options.utf8 = options_.utf8;
    return options;
}

std::unique_ptr<PtySession> RealmFixture::start_visit(int node,
                                                      const std::vector<std::string>& env) {
    PtyOptions options = visit_options(node);
    options.env.insert(options.env.end(), env.begin(), env.end());
    return std::make_unique<PtySession>(options);
}

// PtyOptions keeps its default of UTF-8 here whatever the realm's own setting, to match the locale
// passed to the program.
std::unique_ptr<PtySession> RealmFixture::start_config() const {
    PtyOptions options;
    options.argv = {program(), "config"};
    options.env = {"TERM=ansi", "LANG=C.UTF-8"};
    options.cwd = door_dir_;
    return std::make_unique<PtySession>(options);
}

ProcessResult RealmFixture::run_program(const std::vector<std::string>& args, bool as_board_user) {
    std::vector<std::string> argv = {program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, lord_dir_, {"KELVORA_SEED=1"}, 10s, as_board_user);
}

bool RealmFixture::install_for_board_user() {
    namespace fs = std::filesystem;
    std::error_code failed;
    // The links lordhost made are the program's files; the rest of door/ is data.
    std::vector<fs::path> program_files = {door_file("KELVORA.CFG")};
    std::vector<fs::path> data_files;
    // The paths are collected before anything changes, because the next loop removes and creates
    // entries in this same directory. KELVORA.CFG, when it is a regular file, lands in data_files
    // as well and is skipped when those are handed over.
    for (const auto& entry : fs::directory_iterator(door_dir_, failed)) {
        (entry.is_symlink() ? program_files : data_files).push_back(entry.path());
    }
    for (const fs::path& file : program_files) {
        if (fs::is_symlink(file)) {
            const fs::path target = fs::read_symlink(file, failed);
            // The link has to go first: copy_file refuses an existing target, and the chmod below
            // would follow a link and change the build's own file.
            if (failed || !fs::remove(file, failed) || !fs::copy_file(target, file, failed)) {
                return false;
            }
        }
        if (chmod(file.c_str(), file.filename() == "kelvora" ? 0555 : 0444) != 0) {
            return false;
        }
    }
    const BoardUser user = board_user();
    // The board's user may change its data and LORD's files, nothing else; a
    // test run by that user itself has nothing to hand over.
    auto hand_over = [&](const fs::path& path) {
        return geteuid() != 0 || chown(path.c_str(), user.uid, user.gid) == 0;
    };
    // door/ stays the sysop's, open to the board's group and sticky: the sessions
    // make and remove their own files there but cannot replace the sysop's.
    const bool shared_door = geteuid() != 0 || (chown(door_dir_.c_str(), 0, user.gid) == 0 &&
                                                chmod(door_dir_.c_str(), 01775) == 0);
    // Once done is false, the && in the steps below skips the remaining changes, so the realm may
    // be left half installed when this returns false.
    bool done = shared_door && hand_over(lord_dir_);
    for (const fs::path& file : data_files) {
        done = done && (file.filename() == "KELVORA.CFG" || hand_over(file));
    }
    for (const auto& entry : fs::directory_iterator(lord_dir_, failed)) {
        done = done && hand_over(entry.path());
    }
    // Makes the directories above door/ passable, up to and including the root, which mkdtemp
    // creates for its owner alone. door_dir_ ends in '/', so the first parent_path() only drops
    // the slash and the second reaches the parent. The root as a path is one character shorter
    // than root_, hence the + 1; the temporary directory above it is shorter still and ends the
    // loop.
    for (fs::path dir = fs::path(door_dir_).parent_path().parent_path();
         !dir.empty() && dir.string().size() + 1 >= root_.size(); dir = dir.parent_path()) {
        done = done && chmod(dir.c_str(), 0755) == 0;
    }
    return done && !failed;
}

// Starts from the stored record, so fields not set here keep their values, while slots beyond the
// given items are emptied. Too many items are refused before anything is written.
bool RealmFixture::give_items(int account, const std::vector<std::pair<int16_t, int16_t>>& items) {
    std::optional<StoredWarrior> warrior = read_warrior(account);
    if (!warrior || items.size() > kInventorySlots) {
        return false;
    }
    PlayerRecord& rec = warrior->rec;
    std::memset(rec.items, 0, sizeof rec.items);
    std::memset(rec.item_counts, 0, sizeof rec.item_counts);
    for (size_t slot = 0; slot < items.size(); ++slot) {
        rec.items[slot] = items[slot].first;
        rec.item_counts[slot] = items[slot].second;
    }
    // These are the description and reset day that the session tests also find after a visit.
    std::snprintf(rec.description[0], sizeof rec.description[0], "%s", "A lonely warrior.");
    rec.last_reset_day = rec.stat_day;
    uint8_t bytes[kInventoryRecordSize];
    encode_inventory_record(rec, bytes);
    // The file is created when missing but not truncated, so other accounts' records stay. Writing
    // account 3 into an empty file leaves accounts 0 to 2 as zero bytes, which read_warrior() then
    // reads as records.
    const int fd = open(door_file("PLAYERS.INV").c_str(), O_WRONLY | O_CREAT, 0666);
    const bool written = fd >= 0 && pwrite(fd, bytes, sizeof bytes,
                                           static_cast<off_t>(account) * kInventoryRecordSize) ==
                                        static_cast<ssize_t>(sizeof bytes);
    if (fd >= 0) {
        close(fd);
    }
    return written;
}

std::optional<std::vector<std::string>> RealmFixture::info_lines(int node) const {
    const std::optional<std::string> text = read_file(lord_file("INFO." + std::to_string(node)));
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::istringstream in(*text);
    std::string line;
    // A newline at the end of the file adds no empty last line, and a last line without one still
    // counts. A carriage return would stay in the line.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool RealmFixture::set_info_line(int node, int line, const std::string& text) {
    std::optional<std::vector<std::string>> lines = info_lines(node);
    // Only an existing line can be replaced; nothing is appended. The whole file is then written
    // anew, each line ending in '\n'.
    if (!lines || line < 1 || line > static_cast<int>(lines->size())) {
        return false;
    }
    (*lines)[static_cast<size_t>(line - 1)] = text;
    std::string content;
    for (const std::string& each : *lines) {
        content += each + "\n";
    }
    return write_text(lord_file("INFO." + std::to_string(node)), content);
}

std::optional<StoredWarrior> RealmFixture::read_warrior(int account) const {
    const std::optional<std::vector<uint8_t>> host = read_bytes_at(
        lord_file("PLAYER.DAT"), static_cast<off_t>(account) * kHostRecordSize, kHostRecordSize);
    // A negative account has already failed above, since pread refuses a negative offset.
    if (account < 0 || !host) {
        return std::nullopt;
    }
    StoredWarrior warrior;
    warrior.rec = {};
    // The host record is decoded first and the inventory record then goes into the same rec.
    // Without an inventory record rec holds only what the host decoder filled in, and
    // has_inventory stays false.
    decode_host_record(host->data(), warrior.rec);
    const std::optional<std::vector<uint8_t>> inventory =
        read_bytes_at(door_file("PLAYERS.INV"), static_cast<off_t>(account) * kInventoryRecordSize,
                      kInventoryRecordSize);
    if (inventory) {
        warrior.has_inventory = true;
        warrior.owner_check = decode_inventory_record(inventory->data(), warrior.rec);
    }
    return warrior;
}

bool RealmFixture::store_warrior(int account, const PlayerRecord& rec) const {
    uint8_t bytes[kHostRecordSize];
    encode_host_record(rec, bytes);
    // Without O_CREAT a missing PLAYER.DAT is an error, and without O_TRUNC the other accounts'
    // records are kept.
    const int fd = open(lord_file("PLAYER.DAT").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool done =
        pwrite(fd, bytes, sizeof bytes, static_cast<off_t>(account) * kHostRecordSize) ==
        static_cast<ssize_t>(sizeof bytes);
    close(fd);
    return done;
}

std::optional<std::vector<uint8_t>> RealmFixture::host_record_bytes(int account) const {
    const std::optional<StoredWarrior> warrior = read_warrior(account);
    if (!warrior) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(kHostRecordSize);
    encode_host_record(warrior->rec, bytes.data());
    return bytes;
}

std::optional<PresenceRecord> RealmFixture::read_presence(int node) const {
    // The record starts at offset 0 of the node's own file; a missing or too short file gives
    // nullopt, just as an absent caller does.
    const std::optional<std::vector<uint8_t>> bytes =
        read_bytes_at(door_file("ZUL_IGMS." + std::to_string(node)), 0, kPresenceRecordSize);
    if (!bytes) {
        return std::nullopt;
    }
    PresenceRecord presence = {};
    decode_presence_record(bytes->data(), presence);
    return presence;
}

bool RealmFixture::age(const std::string& path) const {
    const timespec times[2] = {{kAgedTime, 0}, {kAgedTime, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool RealmFixture::still_aged(const std::string& path) const {
    struct stat info = {};
    // Also false when the file cannot be examined, for instance because it is gone.
    return stat(path.c_str(), &info) == 0 && info.st_mtime == kAgedTime;
}

std::vector<std::string> RealmFixture::listing(const std::string& dir) const {
    std::vector<std::string> entries;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(dir, failed)) {
        std::error_code no_size;
        // Anything but a regular file is listed with size 0. Names and sizes are compared, not
        // contents, and a directory that cannot be read gives an empty list.
        const auto size = entry.is_regular_file() ? entry.file_size(no_size) : 0;
        entries.push_back(entry.path().filename().string() + " " + std::to_string(size));
    }
    // Directory order is unspecified, so two listings can be compared only once sorted.
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace kelvora::e2e
