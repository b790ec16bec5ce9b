// A realm in a temporary directory for one end-to-end test: lord/ made by the
// built host simulator (lordhost make) and door/ linked to the build (lordhost
// door), with the means to start visits and to read back what they left.
// The directory is removed afterwards unless KELVORA_KEEP_REALMS is set.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "igm_sdk/common/types.h"
#include "pty_session.h"

namespace kelvora::e2e {

// A program run to its end with its output captured.
struct ProcessResult {
    std::string out;
    std::string err;
    std::optional<int> status; // exit code or 128 + signal; nullopt: killed at the timeout
};

// Runs argv (argv[0] a path) in cwd with standard input from /dev/null, as the
// board's unprivileged user when as_board_user is set.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& env = {},
                          std::chrono::milliseconds timeout = 10s, bool as_board_user = false);

struct RealmOptions {
    int players = 8;
    int nodes = 1;
    // false: the program's default CP437 wire, as a BBS client reads it; true:
    // "CharSet UTF8" in KELVORA.CFG.
    bool utf8 = false;
    // The Total_NPCs line. None by default: the first visit would announce a
    // whole new band to every node, each notice a window in front of the test.
    int npcs = 0;
    // When non-zero, lord/ and door/ lie so deep that each of their paths is at
    // least this many characters long.
    size_t dir_length = 0;
};

// A warrior as the files hold it: PLAYER.DAT, and PLAYERS.INV when it has a
// record there.
struct StoredWarrior {
    PlayerRecord rec;
    bool has_inventory = false;
    uint8_t owner_check = 0;
};

class RealmFixture {
  public:
    explicit RealmFixture(RealmOptions options = {});
    ~RealmFixture();
    RealmFixture(const RealmFixture&) = delete;
    RealmFixture& operator=(const RealmFixture&) = delete;

    // False when making the realm failed; setup_log() says why.
    bool ready() const { return ready_; }
    const std::string& setup_log() const { return setup_log_; }

    // Directories, each ending in '/'.
    const std::string& root() const { return root_; }
    const std::string& lord_dir() const { return lord_dir_; }
    const std::string& door_dir() const { return door_dir_; }
    std::string lord_file(const std::string& name) const { return lord_dir_ + name; }
    std::string door_file(const std::string& name) const { return door_dir_ + name; }
    std::string program() const { return door_dir_ + "kelvora"; }

    // How the host starts node's visit: `door/kelvora <node> <lord-dir>` in the
    // LORD directory, with KELVORA_SEED=1; a test may change them and start a
    // PtySession itself.
    PtyOptions visit_options(int node) const;
    // Starts the visit in a pty with env added.
    std::unique_ptr<PtySession> start_visit(int node, const std::vector<std::string>& env = {});
    // Starts the sysop's `door/kelvora config` in a pty in door/, on an ANSI
    // console with a UTF-8 locale.
    std::unique_ptr<PtySession> start_config() const;

    // Runs door/kelvora with these arguments, output captured.
    ProcessResult run_program(const std::vector<std::string>& args, bool as_board_user = false);

    // Installs the realm the way a board shares it with its unprivileged user: the
    // program, its art and its catalogues copied into door/ (no longer links) and,
    // with KELVORA.CFG, read-only and owned by whoever runs the test; door/ (the
    // data directory) writable by the board's group and sticky, the data files in
    // it and LORD's directory with its files given to the board's user; every
    // directory above them passable. False when a step failed.
    bool install_for_board_user();

    // Gives account these (item, count) pairs in slots A, B, ... of PLAYERS.INV.
    bool give_items(int account, const std::vector<std::pair<int16_t, int16_t>>& items);

    // The caller on node reads as a plain (non-ANSI) terminal: graphics 1.
    bool make_plain_caller(int node) { return set_info_line(node, 2, "1"); }
    // Replaces line (from 1) of INFO.<node>.
    bool set_info_line(int node, int line, const std::string& text);
    std::optional<std::vector<std::string>> info_lines(int node) const;

    std::optional<StoredWarrior> read_warrior(int account) const;
    // Replaces account's record in PLAYER.DAT, as the host game would have left it.
    bool store_warrior(int account, const PlayerRecord& rec) const;
    // PLAYER.DAT's record as its bytes after a decode and encode, so records
    // compare without the filler the host leaves after texts.
    std::optional<std::vector<uint8_t>> host_record_bytes(int account) const;
    std::optional<PresenceRecord> read_presence(int node) const;

    // Sets path's modification time far into the past, and tells whether it
    // is still there: a file written since is no longer aged.
    bool age(const std::string& path) const;
    bool still_aged(const std::string& path) const;

    // The entries of dir as "name size" lines, sorted, to compare before and after.
    std::vector<std::string> listing(const std::string& dir) const;

  private:
    bool run_lordhost(const std::vector<std::string>& args);

    RealmOptions options_;
    bool ready_ = false;
    std::string setup_log_;
    std::string root_;
    std::string lord_dir_;
    std::string door_dir_;
};

bool path_exists(const std::string& path);
std::optional<std::string> read_file(const std::string& path);

} // namespace kelvora::e2e
