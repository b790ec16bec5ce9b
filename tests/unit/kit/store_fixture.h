// The account store's tests: a temporary directory that is both the host's and
// the program's directory, the toolkit on its memory link with its log in that
// directory, warrior files written and read through the record codec, and a
// second process that holds a file the way another node would.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/shared_file.h"
#include "platform/share_open.h"
#include "unit/platform/temp_dir.h"

namespace store_test {

using kelvora::PlayerRecord;

[[noreturn]] inline void fail_on_exit(int errorlevel) {
    throw std::runtime_error("od_exit " + std::to_string(errorlevel));
}

// A warrior with a name, a real name and a few numbers that show up in files.
inline PlayerRecord warrior(const char* name, const char* real_name) {
    PlayerRecord rec = {};
    std::snprintf(rec.name, sizeof rec.name, "%s", name);
    std::snprintf(rec.real_name, sizeof rec.real_name, "%s", real_name);
    rec.hit_points = 30;
    rec.hit_max = 40;
    rec.level = 3;
    rec.gold = 1234;
    rec.stat_day = 77;
    rec.married = -1;
    return rec;
}

// Another node: a child process that takes path with mode and holds it until
// release() (or destruction), or for hold_ms by its own clock when that is given.
class OtherNode {
  public:
    OtherNode(const std::string& path, ShareMode mode, int hold_ms = -1) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            ShareOpenStatus status = ShareOpenStatus::failed;
            const int fd = share_open(path.c_str(), O_RDWR | O_CREAT, mode, &status);
            const char held = fd >= 0 ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) {
                _exit(2);
            }
            if (hold_ms >= 0) {
                usleep(static_cast<useconds_t>(hold_ms) * 1000);
            } else {
                char go = 0;
                (void)!read(release[0], &go, 1);
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_fd_ = release[1];
        char held = 0;
        EXPECT_EQ(read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 'y') << "the other node could not take " << path;
        close(ready[0]);
    }
    void release() {
        if (pid_ > 0) {
            close(release_fd_);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~OtherNode() { release(); }
    OtherNode(const OtherNode&) = delete;
    OtherNode& operator=(const OtherNode&) = delete;

  private:
    pid_t pid_ = -1;
    int release_fd_ = -1;
};

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace kelvora;
        od_reset_for_tests();
        od_use_memory_link();
        od_set_exit_hook(fail_on_exit);
        std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s",
                      (dir_ / "KELV001.LOG").c_str());
        od_control.log_support = true;
        od_control.config_support = false;
        od_init();
        std::snprintf(od_control.program_name, sizeof od_control.program_name, "%s", kProgramName);
        std::snprintf(doorpath, sizeof doorpath, "%s", dir_.path().c_str());
        std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", dir_.path().c_str());
        std::snprintf(node, sizeof node, "1");
        currentday = 0;
        opponent_node = 0;
        player = warrior("Hero", "Hank Hero");
        opponent = warrior("Orc", "Otto Orc");
        kelvora::shared_file_fail_next_attempts(0);
        output();
    }

    std::string path(const std::string& name) const { return dir_ / name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
    size_t size_of(const std::string& name) const { return std::filesystem::file_size(path(name)); }

    std::string read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // A host-format file (PLAYER.DAT, NPC.DAT) holding recs in order.
    void write_host_file(const std::string& name, const std::vector<PlayerRecord>& recs) const {
        std::string bytes;
        for (const PlayerRecord& rec : recs) {
            uint8_t record[kelvora::kHostRecordSize];
            kelvora::encode_host_record(rec, record);
            bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        }
        write_file(name, bytes);
    }
    // Record account of an inventory file, the file grown with zeros as needed.
    void write_inventory(const std::string& name, int account, const PlayerRecord& rec) const {
        std::string bytes = read_file(name);
        const size_t at = static_cast<size_t>(account) * kelvora::kInventoryRecordSize;
        if (bytes.size() < at + kelvora::kInventoryRecordSize) {
            bytes.resize(at + kelvora::kInventoryRecordSize, '\0');
        }
        uint8_t record[kelvora::kInventoryRecordSize];
        kelvora::encode_inventory_record(rec, record);
        bytes.replace(at, sizeof record, reinterpret_cast<const char*>(record), sizeof record);
        write_file(name, bytes);
    }

    // The texts of the log lines written since the test began, without the
    // time stamps, in order.
    std::vector<std::string> log_texts() const {
        std::vector<std::string> texts;
        std::istringstream log(read_file("KELV001.LOG"));
        std::string line;
        while (std::getline(log, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // "> HH:MM:SS  text"
            if (line.size() >= 12 && line[0] == '>') {
                texts.push_back(line.substr(12));
            }
        }
        return texts;
    }
    bool logged(const std::string& text) const {
        for (const std::string& t : log_texts()) {
            if (t == text) {
                return true;
            }
        }
        return false;
    }

    // Everything sent to the caller since the last call.
    static std::string output() { return memory_link_take_output(); }

    TempDir dir_;
};

} // namespace store_test
