// A realm for the hub screens' tests: a temporary directory that serves as both
// the host's and the program's directory, the toolkit on its memory link, warrior
// records written to and read from the files with the record codec, and a typist
// that types keys only once a menu has discarded its type-ahead.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/roster.h"
#include "platform/share_open.h"
#include "unit/platform/temp_dir.h"

namespace hub_test {

using kelvora::PlayerRecord;

// What the exit hook throws: the session ended where the test did not expect it.
struct SessionEnded : std::runtime_error {
    explicit SessionEnded(int errorlevel)
        : std::runtime_error("od_exit " + std::to_string(errorlevel)) {}
};

// What the clock throws when a screen waits for keys the test never typed.
struct WaitedTooLong : std::runtime_error {
    WaitedTooLong() : std::runtime_error("waited for a key the test did not type") {}
};

[[noreturn]] inline void throw_on_exit(int errorlevel) {
    throw SessionEnded(errorlevel);
}

inline int64_t monotonic_ms() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// GetMenu throws away whatever was typed before it looks, so keys for a menu are
// typed once its marker text is on the screen and the discard has had time to
// run (it polls every clock tick). The clock doubles as a watchdog.
struct Typist {
    std::string keys;
    std::string marker;
    int64_t marker_seen_at = -1;
    int64_t deadline = 0;
};

inline Typist& typist() {
    static Typist instance;
    return instance;
}

constexpr int64_t kSettleMs = 30;
constexpr int64_t kWatchdogMs = 10000;

inline int64_t typist_clock() {
    const int64_t now = monotonic_ms();
    Typist& t = typist();
    if (!t.keys.empty()) {
        if (t.marker_seen_at < 0) {
            if (od_screen_model().text().find(t.marker) != std::string::npos) {
                t.marker_seen_at = now;
            }
        } else if (now - t.marker_seen_at >= kSettleMs) {
            memory_link_type(t.keys);
            t.keys.clear();
        }
    }
    if (t.deadline != 0 && now > t.deadline) {
        t.deadline = 0;
        throw WaitedTooLong();
    }
    return now;
}

// Keys for the menu whose screen shows marker; the watchdog starts afresh.
inline void type_at_menu(const std::string& marker, const std::string& keys) {
    Typist& t = typist();
    t.marker = marker;
    t.keys = keys;
    t.marker_seen_at = -1;
    t.deadline = monotonic_ms() + kWatchdogMs;
}

// text cut at every separator.
inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

inline size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

inline void set_text(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}

// A living, unmarried level 1 caller with nothing on hand.
inline PlayerRecord make_warrior(const char* name, int16_t account = 0) {
    PlayerRecord rec;
    std::memset(&rec, 0, sizeof rec);
    set_text(rec.name, sizeof rec.name, name);
    set_text(rec.plain_name, sizeof rec.plain_name, name);
    set_text(rec.real_name, sizeof rec.real_name, (std::string("Real ") + name).c_str());
    set_text(rec.weapon, sizeof rec.weapon, "Stick");
    set_text(rec.armour, sizeof rec.armour, "Coat");
    rec.hit_points = 20;
    rec.hit_max = 20;
    rec.level = 1;
    rec.skill_class = 1;
    rec.married = -1;
    rec.account = account;
    return rec;
}

class HubRealm : public ::testing::Test {
  protected:
    void SetUp() override {
        od_reset_for_tests();
        od_use_memory_link();
        od_set_exit_hook(throw_on_exit);
        od_set_clock(typist_clock);
        typist() = Typist{};
        typist().deadline = monotonic_ms() + kWatchdogMs;
        od_control.user_ansi = true;
        od_control.user_timelimit = 60;
        od_control.inactivity_timeout = 0;
        set_text(od_control.program_name, sizeof od_control.program_name, kelvora::kProgramName);
        set_text(od_control.info_path, sizeof od_control.info_path, dir_.path().c_str());
        set_text(kelvora::doorpath, sizeof kelvora::doorpath, dir_.path().c_str());
        set_text(kelvora::node, sizeof kelvora::node, "1");
        kelvora::nodes = 1;
        kelvora::polltime = 50;
        kelvora::answered = 0;
        kelvora::lord.fairy = 0;
        kelvora::free_players_list();
        od_init();
    }

    void TearDown() override {
        for (const int fd : live_sessions_) {
            close(fd);
        }
        live_sessions_.clear();
        kelvora::free_players_list();
        typist() = Typist{};
        od_reset_for_tests();
    }

    std::string path(const char* name) const { return dir_ / name; }

    void write_records(const char* file, const std::vector<PlayerRecord>& records) const {
        std::string bytes;
        for (const PlayerRecord& rec : records) {
            uint8_t raw[kelvora::kHostRecordSize];
            kelvora::encode_host_record(rec, raw);
            bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
        }
        std::ofstream(path(file), std::ios::binary) << bytes;
    }

    std::string file_bytes(const char* file) const {
        std::ifstream in(path(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Record account of a host-format file as it lies on disk.
    PlayerRecord stored_record(const char* file, int account) const {
        const std::string bytes = file_bytes(file);
        const size_t at = static_cast<size_t>(account) * kelvora::kHostRecordSize;
        PlayerRecord rec;
        std::memset(&rec, 0, sizeof rec);
        if (bytes.size() >= at + kelvora::kHostRecordSize) {
            kelvora::decode_host_record(reinterpret_cast<const uint8_t*>(bytes.data()) + at, rec);
        } else {
            ADD_FAILURE() << file << " holds no record " << account;
        }
        return rec;
    }

    // Node n's presence, held under a shared lock as a live session holds it
    // until the test ends.
    void present(int n, const char* name, int16_t account,
                 const char* module = kelvora::kProgramName) {
        kelvora::PresenceRecord presence = {};
        std::snprintf(presence.plain_name, sizeof presence.plain_name, "%s", name);
        std::snprintf(presence.module_name, sizeof presence.module_name, "%s", module);
        presence.account = account;
        uint8_t bytes[kelvora::kPresenceRecordSize];
        kelvora::encode_presence_record(presence, bytes);
        const std::string name_of_file = "ZUL_IGMS." + std::to_string(n);
        write_bytes(name_of_file, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
        ShareOpenStatus status = ShareOpenStatus::failed;
        const int fd = share_open(path(name_of_file.c_str()).c_str(), O_RDONLY,
                                  ShareMode::deny_write, &status);
        ASSERT_GE(fd, 0) << name_of_file;
        live_sessions_.push_back(fd);
    }

    // Node n's caller in the arena: the handle as the arena writes it, 21 bytes,
    // NUL-terminated.
    void in_arena(int n, const std::string& handle) {
        std::string bytes(21, '\0');
        bytes.replace(0, handle.size(), handle);
        write_bytes("INCHAT." + std::to_string(n), bytes);
    }

    void write_bytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name.c_str()), std::ios::binary | std::ios::trunc) << bytes;
    }

    TempDir dir_;
    std::vector<int> live_sessions_;
};

} // namespace hub_test
