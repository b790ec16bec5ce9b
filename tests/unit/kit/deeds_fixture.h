// A realm in a temporary directory for the tests of deeds between warriors: the
// node files, the gypsy's hoard and the death scene. The caller is on node 1 of
// four, on a plain terminal, with the memory link; od_exit throws ExitCalled.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/random15.h"

namespace deeds_test {

struct ExitCalled {
    int errorlevel;
};

[[noreturn]] inline void throw_on_exit(int errorlevel) {
    throw ExitCalled{errorlevel};
}

// The toolkit's clock, moved on by the tests alone.
inline int64_t fake_now_ms = 0;
inline int64_t fake_clock() {
    return fake_now_ms;
}

inline void name_warrior(kelvora::PlayerRecord& rec, const char* name) {
    std::memset(&rec, 0, sizeof rec);
    std::snprintf(rec.name, sizeof rec.name, "%s", name);
    std::snprintf(rec.plain_name, sizeof rec.plain_name, "%s", name);
    std::snprintf(rec.real_name, sizeof rec.real_name, "%s", name);
    rec.level = 1;
    rec.hit_max = 20;
    rec.hit_points = 20;
}

class RealmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace kelvora;
        od_reset_for_tests();
        od_use_memory_link();
        od_set_exit_hook(throw_on_exit);
        fake_now_ms = 0;
        od_set_clock(fake_clock);
        od_init();
        std::snprintf(od_control.program_name, sizeof od_control.program_name, "%s", kProgramName);

        std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-deeds-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
        std::snprintf(doorpath, sizeof doorpath, "%s", dir_.c_str());
        std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", dir_.c_str());
        std::snprintf(node, sizeof node, "1");
        nodes = 4;
        echo = 0;
        max_resurrections = 3;
        std::memset(&lord, 0, sizeof lord);
        std::memset(spell, 0, sizeof spell);
        opp_name[0] = '\0';
        name_warrior(player, "Hero");
        name_warrior(opponent, "Orc");
        name_warrior(npc, "Grendel");
        seed_random15(1);
        memory_link_take_output();
    }

    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // Puts node n's marker in place: "INCHAT" (inside the arena) or "ZUL_IGMS".
    void mark(const char* stem, int n) const {
        std::ofstream(kelvora::node_file(stem, n), std::ios::binary);
    }

    std::string read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // The records waiting in ACTION.n.
    std::vector<kelvora::ActionRecord> queue(int n) const {
        const std::string bytes = read_file("ACTION." + std::to_string(n));
        std::vector<kelvora::ActionRecord> records;
        for (size_t at = 0; at + kelvora::kActionRecordSize <= bytes.size();
             at += kelvora::kActionRecordSize) {
            kelvora::ActionRecord rec;
            kelvora::decode_action_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), rec);
            records.push_back(rec);
        }
        return records;
    }

    // The texts waiting in CHAT.n, empty slots left out.
    std::vector<std::string> chat(int n) const {
        const std::string bytes = read_file("CHAT." + std::to_string(n));
        std::vector<std::string> lines;
        for (size_t at = 0; at + kelvora::kTextSlotSize <= bytes.size();
             at += kelvora::kTextSlotSize) {
            const char* text = bytes.data() + at;
            const std::string slot(text, strnlen(text, kelvora::kTextSlotSize));
            if (!slot.empty()) {
                lines.push_back(slot);
            }
        }
        return lines;
    }

    // Everything sent to the caller since the last call.
    static std::string output() { return memory_link_take_output(); }

    std::string dir_;
};

} // namespace deeds_test
