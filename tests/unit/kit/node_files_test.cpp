// The node message files: who a send reaches, the bytes it leaves, how a taken
// queue is warned about, applied and shown, the kill of a non-player warrior, and
// what a damaged or held queue file does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "file_size_limit.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/gypsy.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/share_open.h"

using namespace kelvora;

namespace {

using Bytes = std::vector<uint8_t>;

// Matches may overlap, because the search resumes one character after the last hit: "aa" in "aaa"
// counts twice. The parts looked for in these tests cannot overlap themselves, so there the count
// is the plain number of appearances.
size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One raw queue record: texts and changes put at their byte offsets by hand, so
// the receiver is checked against the layout rather than against the encoder.
struct RawAction {
    // The texts are raw bytes without an added terminator. One of 120 characters or more fills its
    // slot completely, which is how the tests build an unterminated slot.
    std::string text1, text2, text3;
    // The tests fill this struct by position, in this order and not in the order of the record:
    // {"x", "", "", -10, 5, 250, 0, 0, 1} means 10 hit points lost, 5 experience, 250 gold, no
    // bank, no hit_max and 1 gem. Moving a member silently changes what those lists mean.
    int16_t hit_points = 0;
    int32_t experience = 0;
    int32_t gold = 0;
    int32_t bank = 0;
    int16_t hit_max = 0;
    int16_t gems = 0;

    Bytes bytes() const {
        // Starting from zeros keeps the changes this struct has no member for, at 364 and from 378
        // to 389, at 0, and ends each text that is shorter than its slot.
        Bytes out(kActionRecordSize, 0);
        // The limit of 120 keeps a long text from spilling into the next slot, and copies no
        // terminator when the text fills its own.
        std::memcpy(out.data(), text1.data(), std::min<size_t>(text1.size(), 120));
        std::memcpy(out.data() + 120, text2.data(), std::min<size_t>(text2.size(), 120));
        std::memcpy(out.data() + 240, text3.data(), std::min<size_t>(text3.size(), 120));
        put_le16(out.data() + 360, hit_points);
        put_le16(out.data() + 362, hit_max);
        // The 32-bit changes begin at 366, which is not a multiple of four, so they are put byte
        // by byte at fixed offsets instead of through a struct with natural alignment.
        put_le32(out.data() + 366, experience);
        put_le32(out.data() + 370, gold);
        put_le32(out.data() + 374, bank);
        put_le16(out.data() + 390, gems);
        return out;
    }
};

// A realm in a temporary directory: this node is 2 of 3, the caller a level 3
// warrior at full health whose record lies in PLAYER.DAT as account 0.
class NodeFilesTest : public ::testing::Test {
  protected:
    // Every test starts from the same globals, as the code under test works on them directly and a
    // test before may have changed them. The paths are set after the directory exists, and the
    // caller is encoded last, when all its fields are filled in.
    void SetUp() override {
        od_reset_for_tests();
        od_use_memory_link();
        std::string pattern = ::testing::TempDir() + "kelvora-node-files-XXXXXX";
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real directory name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Names are simply appended to the directory, so it has to end in a slash.
        dir_ += "/";
        std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", dir_.c_str());
        std::snprintf(doorpath, sizeof doorpath, "%s", dir_.c_str());
        // This node's number is kept as text while the number of nodes is an integer; file names
        // such as ACTION.2 end in this text.
        std::snprintf(node, sizeof node, "2");
        nodes = 3;
        echo = 0;
        std::memset(&lord, 0, sizeof lord);
        std::memset(&player, 0, sizeof player);
        std::snprintf(player.name, sizeof player.name, "Ann");
        std::snprintf(player.plain_name, sizeof player.plain_name, "Ann");
        std::snprintf(player.real_name, sizeof player.real_name, "Ann Smith");
        player.level = 3;
        player.hit_points = 100;
        player.hit_max = 100;
        player.gold = 1000;
        uint8_t record[kHostRecordSize] = {};
        encode_host_record(player, record);
        // The file holds this one record, so the caller is at offset 0, where account 0 is
        // expected and where the tests later decode the saved caller.
        write_file("PLAYER.DAT", Bytes(record, record + sizeof record));
    }
    void TearDown() override {
        od_reset_for_tests();
        // The quotes keep a temporary path with blanks in it together as one argument for the
        // shell.
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir_ + name; }
    bool exists(const std::string& name) const { return file_exists(path(name).c_str()); }
    // An empty file is enough for a marker, since only its being there counts. Touching a file
    // that has content empties it.
    void touch(const std::string& name) { write_file(name, Bytes{}); }
    // Replaces the file if there is one. The stream closes on return, so the bytes are on file
    // before the code under test opens it.
    void write_file(const std::string& name, const Bytes& bytes) {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file reads as empty, so a size of 0 does not tell the two apart; tests that care
    // ask exists() as well.
    Bytes read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        return Bytes(text.begin(), text.end());
    }
    // Puts the records one after the other in this node's own queue, as if senders had appended
    // them, and replaces whatever was queued before.
    void queue(const std::vector<RawAction>& actions) {
        Bytes all;
        for (const RawAction& action : actions) {
            const Bytes one = action.bytes();
            all.insert(all.end(), one.begin(), one.end());
        }
        write_file("ACTION.2", all);
    }
    // A send with one text and a gold change, the other changes 0.
    static void send(const char* text, int32_t gold, int16_t target, int16_t arena_only,
                     int16_t include_self) {
        // The gold change is the eighth argument, after the three texts, three 16-bit changes and
        // the experience. The last three arguments are the target, the arena-only flag and the
        // include-self flag.
        IGMAction(text, "", "", 0, 0, 0, 0, gold, 0, 0, 0, 0, 0, 0, 0, 0, target, arena_only,
                  include_self);
    }
    // This is what stands on the screen now. A window that was opened and removed again is no
    // longer in it, so tests for such windows search the output taken from the memory link
    // instead.
    static std::string screen_text() { return od_screen_model().text(); }

    std::string dir_;
};

// --- Sending ------------------------------------------------------------------

TEST_F(NodeFilesTest, BroadcastReachesNodesWithTheirMarker) {
    // Each case gives the marker files present, the two flags of the send and the nodes that must
    // end up with a queue file.
    struct Case {
        const char* name;
        std::vector<std::string> markers;
        int16_t arena_only;
        int16_t include_self;
        std::vector<bool> reached; // nodes 1, 2 (this node), 3
    };
    // The third case shows that including oneself does not replace the marker: without ZUL_IGMS.2
    // this node gets nothing. In the last one all three nodes are present but only node 3 has an
    // INCHAT file, so the arena-only send passes over nodes 1 and 2, even with self included.
    const Case cases[] = {
        {"self left out", {"ZUL_IGMS.1", "ZUL_IGMS.2", "ZUL_IGMS.3"}, 0, 0, {true, false, true}},
        {"self included", {"ZUL_IGMS.1", "ZUL_IGMS.2", "ZUL_IGMS.3"}, 0, 1, {true, true, true}},
        {"self included, no marker", {"ZUL_IGMS.1", "ZUL_IGMS.3"}, 0, 1, {true, false, true}},
        {"arena only",
         {"ZUL_IGMS.1", "ZUL_IGMS.2", "ZUL_IGMS.3", "INCHAT.3"},
         1,
         1,
         {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory. Without this a queue left by the case before would pass
        // for a delivery, and a second record appended to it would break the size check below.
        for (const char* name : {"ZUL_IGMS.1", "ZUL_IGMS.2", "ZUL_IGMS.3", "INCHAT.3", "ACTION.1",
                                 "ACTION.2", "ACTION.3"}) {
            std::remove(path(name).c_str());
        }
        for (const std::string& marker : c.markers) {
            touch(marker);
        }
        send("hello\n\r", 5, kEveryNode, c.arena_only, c.include_self);
        for (int n = 1; n <= 3; ++n) {
            const std::string queue = "ACTION." + std::to_string(n);
            EXPECT_EQ(exists(queue), c.reached[n - 1]) << queue;
            if (c.reached[n - 1]) {
                // Exactly one record shows that a broadcast reaches a node once, not merely that
                // it left something there.
                EXPECT_EQ(read_file(queue).size(), kActionRecordSize) << queue;
            }
        }
    }
}

TEST_F(NodeFilesTest, ActionRecordLaysOutTextsAndChangesAndAppends) {
    // With arena_only at 0 the ZUL_IGMS marker alone is enough; no INCHAT.3 is needed.
    touch("ZUL_IGMS.3");
    const std::string long_text(200, 'x');
    // The values differ from each other so that swapped fields show up. The negative ones check
    // the sign, and 40000 and -50000 do not fit in 16 bits, so a field stored too narrow would
    // fail.
    IGMAction("one\n\r", long_text.c_str(), "", -7, 2, 3, 40000, -50000, 600, 1, 2, 3, 4, 5, 6, -9,
              3, 0, 0);
    send("two", 1, 3, 0, 0);
    const Bytes file = read_file("ACTION.3");
    ASSERT_EQ(file.size(), 2 * kActionRecordSize);
    const uint8_t* first = file.data();
    EXPECT_STREQ(reinterpret_cast<const char*>(first), "one\n\r");
    // Building a string from the pointer stops at the first zero byte, so 119 characters put the
    // terminator at offset 239, the last byte of the second slot.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 120)), std::string(119, 'x'));
    EXPECT_EQ(first[239], 0) << "an over-long text is cut to 119 characters and terminated";
    EXPECT_EQ(first[240], 0);
    const int16_t shorts[] = {-7, 2, 3};
    // Three 16-bit changes at 360, 362 and 364; the 32-bit ones follow directly at 366.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(get_le16(first + 360 + 2 * i), shorts[i]);
    }
    EXPECT_EQ(get_le32(first + 366), 40000);
    EXPECT_EQ(get_le32(first + 370), -50000);
    EXPECT_EQ(get_le32(first + 374), 600);
    const int16_t tail[] = {1, 2, 3, 4, 5, 6, -9};
    // Seven 16-bit changes from 378 to 390 in steps of two; the last, -9, is the gems.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(get_le16(first + 378 + 2 * i), tail[i]);
    }
    // The second send begins right behind the first record, with nothing between them.
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + kActionRecordSize), "two");
}

TEST_F(NodeFilesTest, SendToANodeWithoutMarkerWritesNothing) {
    // Node 1 has no ZUL_IGMS file at this point, so this send fails on the presence marker; the
    // second one gets past that and fails on the arena marker.
    send("lost", 1, 1, 0, 0);
    touch("ZUL_IGMS.1");
    send("lost", 1, 1, 1, 0); // arena only, and node 1 is not in the arena
    EXPECT_FALSE(exists("ACTION.1"));
}

TEST_F(NodeFilesTest, SendCutShortByTheDiskLeavesWholeRecords) {
    touch("ZUL_IGMS.3");
    send("first", 1, 3, 0, 0);
    // A file size limit stands in for a full disk: the next write stops part way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // Room for the first record and 200 bytes of the next one, so the write begins and then stops
    // inside the second text. Only the soft limit is lowered, which lets the process raise it
    // again afterwards.
    tight.rlim_cur = kActionRecordSize + 200;
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit come back as
    // an error that the sender can handle.
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    send("lost", 2, 3, 0, 0);
    // Put back before the checks, so that the third send can write again and a failed check does
    // not leave the rest of the suite under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    // The 200 bytes that did fit are gone again. Had they stayed, every later record would begin
    // 200 bytes off and be read as nonsense.
    EXPECT_EQ(read_file("ACTION.3").size(), kActionRecordSize);
    send("third", 3, 3, 0, 0);
    const Bytes file = read_file("ACTION.3");
    ASSERT_EQ(file.size(), 2 * kActionRecordSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + kActionRecordSize), "third");
}

// What a send tells its sender: false when a node it was for could not be
// reached, whatever the number of such nodes; a node without a caller is no
// failure.
TEST_F(NodeFilesTest, SendSaysWhetherItWasDelivered) {
    struct Case {
        const char* name;
        bool callers;   // nodes 1 and 3 have callers, in the arena too
        bool full_disk; // no write can land
        bool queue_of_3_is_a_directory;
        bool delivered;
    };
    // A node without a caller and a node that cannot be written to are kept apart: the second case
    // sends to nobody and still reports success, while the last one fails although node 1 can be
    // reached.
    const Case cases[] = {
        {"delivered", true, false, false, true},
        {"nobody to deliver to", false, false, false, true},
        {"full disk", true, true, false, false},
        {"a node's file cannot be opened", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name :
             {"ZUL_IGMS.1", "ZUL_IGMS.3", "INCHAT.1", "INCHAT.3", "ACTION.1", "CHAT.1", "CHAT.3"}) {
            std::remove(path(name).c_str());
        }
        // In the case before, ACTION.3 may have been a file or a directory; remove_all takes
        // either and does not mind when there is none.
        std::filesystem::remove_all(path("ACTION.3"));
        if (c.callers) {
            for (const char* name : {"ZUL_IGMS.1", "ZUL_IGMS.3", "INCHAT.1", "INCHAT.3"}) {
                touch(name);
            }
        }
        if (c.queue_of_3_is_a_directory) {
            // A directory of that name cannot be opened for writing whatever the rights of the
            // user, so the failure does not depend on who runs the tests.
            std::filesystem::create_directory(path("ACTION.3"));
        }
        bool action_delivered = false;
        bool to_one_delivered = false;
        bool chat_delivered = false;
        {
            // A limit of 0 lets no byte be written to a file. The guard covers just the three
            // sends, so the checks and the preparation of the next case happen outside it.
            FileSizeLimit limit(c.full_disk ? 0 : RLIM_INFINITY);
            action_delivered = IGMAction("hello\n\r", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         kEveryNode, 0, 0);
            // The same send to node 3 alone, and for the arena only, must report the same result
            // as the broadcast.
            to_one_delivered =
                IGMAction("psst\n\r", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0);
            chat_delivered = Announce("a\n\r", "", "", kEveryNode, 0);
        }
        EXPECT_EQ(action_delivered, c.delivered);
        EXPECT_EQ(to_one_delivered, c.delivered);
        EXPECT_EQ(chat_delivered, c.delivered || c.queue_of_3_is_a_directory)
            << "chat lines do not go through the queue";
        if (c.full_disk) {
            // Either no file or an empty one passes here, since read_file gives no bytes for both.
            EXPECT_EQ(read_file("ACTION.1").size(), 0u) << "nothing torn is left";
        }
    }
}

// A chat broadcast comes back to its sender if either include_self or the global echo is set; the
// cases try neither and then each alone.
TEST_F(NodeFilesTest, AnnounceBroadcastFollowsTheEchoRule) {
    struct Case {
        int16_t include_self;
        int16_t echo_on;
        bool self_reached;
    };
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("include_self " + std::to_string(c.include_self) + ", echo " +
                     std::to_string(c.echo_on));
        for (const char* name : {"CHAT.1", "CHAT.2", "CHAT.3"}) {
            std::remove(path(name).c_str());
        }
        // Chat lines go by the INCHAT marker only: no ZUL_IGMS file exists in this test, and node
        // 1 is reached all the same.
        touch("INCHAT.1");
        touch("INCHAT.2");
        echo = c.echo_on;
        Announce("a\n\r", "b\n\r", "", kEveryNode, c.include_self);
        EXPECT_EQ(exists("CHAT.2"), c.self_reached);
        // A call writes all three slots even when a text is empty, so the size is 360 bytes here.
        // Readers rely on this to take the slots in threes.
        EXPECT_EQ(read_file("CHAT.1").size(), 3 * 120u);
        EXPECT_FALSE(exists("CHAT.3")) << "node 3 is not in the arena";
    }
}

TEST_F(NodeFilesTest, AnnounceToOneNodeOrToANonPlayerWarrior) {
    // Naming node 3 as the target does not get round the marker; without INCHAT.3 nothing is
    // written.
    Announce("x", "y", "z", 3, 0);
    EXPECT_FALSE(exists("CHAT.3"));
    touch("INCHAT.3");
    // Node 3 now has its marker, so the absent file shows that this target is not taken for a node
    // or for a broadcast.
    Announce("x", "y", "z", kNonPlayerTarget, 1);
    EXPECT_FALSE(exists("CHAT.3"));
    Announce("x", std::string(150, 'w').c_str(), "z", 3, 0);
    const Bytes file = read_file("CHAT.3");
    ASSERT_EQ(file.size(), 360u);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data()), "x");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 120)), std::string(119, 'w'));
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 240), "z");
}

// A text too long for its slot keeps its line end, and is never cut inside a
// colour name; the same fitting holds for the texts of an action record.
TEST_F(NodeFilesTest, LongTextsKeepTheirLineEndAndWholeColourNames) {
    touch("INCHAT.3");
    const std::string words(150, 'w');
    // The 110 letters leave 9 of the 119 usable characters, too few for the 14 of the colour name
    // with its quotes, so the cut would fall inside the name.
    const std::string coloured = std::string(110, 'c') + "`bright green`tail.\n\r";
    Announce((words + "\n\r").c_str(), coloured.c_str(), "short\n\r", 3, 0);
    const Bytes file = read_file("CHAT.3");
    ASSERT_EQ(file.size(), 360u);
    auto slot = [&](int i) {
        return std::string(reinterpret_cast<const char*>(file.data() + 120 * i));
    };
    // 117 letters and the two characters of the line end make 119, and the terminator fills the
    // slot of 120.
    EXPECT_EQ(slot(0), std::string(117, 'w') + "\n\r");
    // The whole colour name goes, and the text behind it with it, instead of leaving an open quote
    // that would swallow what follows.
    EXPECT_EQ(slot(1), std::string(110, 'c') + "\n\r");
    EXPECT_EQ(slot(2), "short\n\r");

    touch("ZUL_IGMS.3");
    IGMAction((words + "\n\r").c_str(), "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0);
    const Bytes queue = read_file("ACTION.3");
    // The decoder reads a whole record from a bare pointer, so the test must stop here if fewer
    // bytes are there.
    ASSERT_GE(queue.size(), kActionRecordSize);
    ActionRecord record;
    decode_action_record(queue.data(), record);
    EXPECT_EQ(std::string(record.text1), std::string(117, 'w') + "\n\r");
}

// --- Taking chat lines --------------------------------------------------------------

TEST_F(NodeFilesTest, ChatLinesAreTakenInOrderAndTheFileRemoved) {
    touch("INCHAT.2");
    // A chat line sent to this node by its number arrives even with include_self at 0; that flag
    // matters for broadcasts.
    Announce("one", "", "two", 2, 0);
    Announce("three", "four", "five", 2, 0);
    std::vector<ChatSlot> slots;
    ASSERT_TRUE(take_chat_lines(slots));
    // The empty middle text of the first call keeps its place, so the slots still come in groups
    // of three, in the order of the calls.
    const char* expected[] = {"one", "", "two", "three", "four", "five"};
    ASSERT_EQ(slots.size(), 6u);
    for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_STREQ(slots[i].data(), expected[i]);
    }
    EXPECT_FALSE(exists("CHAT.2"));
    EXPECT_FALSE(exists("CHATTEMP.2"));
    // The vector still holds the six slots of the first take. A take that finds nothing must empty
    // it, or a caller would show the old lines again.
    EXPECT_FALSE(take_chat_lines(slots));
    EXPECT_TRUE(slots.empty());
}

TEST_F(NodeFilesTest, ChatSlotsWithoutTerminatorOrCutShort) {
    // The file is 170 bytes long: one full slot of 120 and 50 bytes of a second. Only the full one
    // is handed out, with its last byte turned into the terminator, hence 119 characters.
    Bytes file(120, 'q');             // no terminator at all
    file.insert(file.end(), 50, 'r'); // a slot cut short
    write_file("CHAT.2", file);
    std::vector<ChatSlot> slots;
    ASSERT_TRUE(take_chat_lines(slots));
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(std::string(slots[0].data()), std::string(119, 'q'));
    // The file goes together with its incomplete tail, so the 50 bytes cannot shift the slots of
    // later senders.
    EXPECT_FALSE(exists("CHAT.2"));
}

TEST_F(NodeFilesTest, ChatFileHeldByASenderIsLeftForTheNextPass) {
    touch("INCHAT.2");
    Announce("held", "", "", 2, 0);
    ShareOpenStatus status;
    // A second open with deny_all in the same process plays the sender, as the lock belongs to the
    // open file and not to the process.
    const int fd = share_open(path("CHAT.2").c_str(), O_RDWR, ShareMode::deny_all, &status);
    ASSERT_GE(fd, 0);
    std::vector<ChatSlot> slots;
    EXPECT_FALSE(take_chat_lines(slots));
    // The refused take has changed nothing: all three slots are still there. The plain read of the
    // test is not stopped by the share lock.
    EXPECT_EQ(read_file("CHAT.2").size(), 360u);
    close(fd);
    // With the descriptor closed the same lines come through, so a collision with a sender delays
    // them but does not lose them.
    ASSERT_TRUE(take_chat_lines(slots));
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_STREQ(slots[0].data(), "held");
}

// --- Taking and applying the queue ------------------------------------------------

TEST_F(NodeFilesTest, NoQueueOnlySetsTheTextColour) {
    od_control.user_ansi = true; // a plain caller's screen has no colours to look at
    // Any colour other than 0x02 will do as a start, so that the change made by the empty poll can
    // be seen.
    od_set_attrib(0x0E);
    ProcessIGMAction(1);
    EXPECT_EQ(od_screen_model().attribute(), 0x02);
    EXPECT_EQ(player.gold, 1000);
}

TEST_F(NodeFilesTest, RecordsAreAppliedAndShownInTheArenaAndTheCallerSaved) {
    od_control.user_ansi = true;
    // The changes add up over the queue: 100 - 10 - 5 leaves 85 hit points and 1000 + 250 makes
    // 1250 gold.
    queue({{"`bright red`First 100%\n\r", "", "", -10, 5, 250, 0, 0, 1},
           {"Second\n\r", "", "", -5, 0, 0, 0, 0, 0}});
    ProcessIGMAction(1);
    EXPECT_EQ(player.hit_points, 85);
    EXPECT_EQ(player.experience, 5);
    EXPECT_EQ(player.gold, 1250);
    EXPECT_EQ(player.gems, 1);
    const std::string text = screen_text();
    // The colour name has been carried out and not printed, and the percent sign comes out as it
    // is, so the text is not used as a format string.
    EXPECT_NE(text.find("First 100%\nSecond"), std::string::npos) << text;
    EXPECT_EQ(od_screen_model().attribute(), 0x02);
    EXPECT_FALSE(exists("ACTION.2"));
    EXPECT_FALSE(exists("ACTTEMP.2"));
    // Read back from the file and not from the globals: the changes are stored during the poll
    // that applied them.
    PlayerRecord saved;
    decode_host_record(read_file("PLAYER.DAT").data(), saved);
    EXPECT_EQ(saved.hit_points, 85);
    EXPECT_EQ(saved.gold, 1250);
}

TEST_F(NodeFilesTest, WindowFormShowsOneWindowPerRecordInOrder) {
    od_control.user_ansi = true;
    queue({{"First\n\r", "", "", 0, 0, 0, 0, 0, 0}, {"Second\n\r", "", "", 0, 0, 0, 0, 0, 0}});
    const std::string before = screen_text();
    // One key for each of the two windows, typed ahead because the poll does not return until both
    // have been dismissed.
    memory_link_type("ab");
    ProcessIGMAction(0);
    // The windows are gone from the screen by now, so their number and order can only be read from
    // what was sent.
    const std::string sent = memory_link_take_output();
    const std::string title = "Incoming Inter-IGM Announcement";
    EXPECT_EQ(count_of(sent, title), 2u);
    const size_t first_window = sent.find(title);
    const size_t first = sent.find("First");
    const size_t second_window = sent.find(title, first_window + 1);
    const size_t second = sent.find("Second");
    EXPECT_LT(first_window, first);
    EXPECT_LT(first, second_window) << "the second record opens its own window";
    EXPECT_LT(second_window, second);
    EXPECT_EQ(count_of(sent, "Press any key to continue"), 2u);
    // No key is left over, so the second window did not close on the key meant for the first one.
    EXPECT_EQ(od_get_key(false), 0) << "each window waited for its own key";
    EXPECT_EQ(screen_text(), before) << "the windows are removed";
}

TEST_F(NodeFilesTest, PlainFormClearsShowsAndRestoresTheScreen) {
    // user_ansi is left off here, which selects the plain form. The line gives the screen
    // something that has to be put back.
    od_printf("The realm menu\n\r");
    const std::string before = screen_text();
    queue({{"Slapped!\n\r", "", "", 0, 0, 0, 0, 0, 0}});
    memory_link_type("x");
    ProcessIGMAction(0);
    const std::string sent = memory_link_take_output();
    EXPECT_NE(sent.find("INCOMING INTER-IGM ACTION!"), std::string::npos);
    EXPECT_NE(sent.find("Slapped!"), std::string::npos);
    EXPECT_EQ(screen_text(), before);
}

TEST_F(NodeFilesTest, LowHitPointWarningThreshold) {
    // hit_max 100 at level 3: 100 / 5 = 20.
    struct Case {
        int16_t hit_points;
        bool warned;
    };
    // The two cases lie on either side of the limit: 19 is below 20 and warns, 20 itself does not.
    for (const Case c : {Case{19, true}, Case{20, false}}) {
        SCOPED_TRACE(c.hit_points);
        player.hit_points = c.hit_points;
        queue({{"hit\n\r", "", "", -1, 0, 0, 0, 0, 0}});
        // Answers the question where it is asked. At 20 hit points nothing asks, the key stays
        // unread and is thrown away at the end of the loop.
        memory_link_type("n");
        ProcessIGMAction(1);
        const std::string sent = memory_link_take_output();
        EXPECT_EQ(sent.find("Warning!") != std::string::npos, c.warned);
        EXPECT_EQ(player.hit_points, c.hit_points - 1);
        od_clear_keybuffer();
    }
}

TEST_F(NodeFilesTest, WarningComesBeforeTheDamageOfItsQueue) {
    player.hit_points = 19;
    queue({{"hit\n\r", "", "", -10, 0, 0, 0, 0, 0}});
    memory_link_type("n");
    ProcessIGMAction(1);
    const std::string text = screen_text();
    // The text shows 19, the hit points before the queue is applied, and the 10 points of damage
    // come off only after the answer.
    EXPECT_NE(text.find("Incoming action and your hit points are low. (19 of  100)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Do you want to Quick Heal (Y/n)? : N"), std::string::npos) << text;
    EXPECT_EQ(player.hit_points, 9);
}

TEST_F(NodeFilesTest, AnyAnswerButNoHealsBeforeTheDamage) {
    // Enter alone counts as yes, the default shown as the capital in (Y/n).
    for (const char* answer : {"y", "\r"}) {
        SCOPED_TRACE(answer[0] == '\r' ? "Enter" : answer);
        player.hit_points = 19;
        // The 1000 gold from the set-up would not pay the 2430 for the full heal. Both values are
        // set again on each pass because the one before changed them.
        player.gold = 10000;
        queue({{"hit\n\r", "", "", -10, 0, 0, 0, 0, 0}});
        memory_link_type(answer);
        ProcessIGMAction(1);
        // 81 points at 30 gold each, then the 10 points of damage.
        EXPECT_EQ(player.gold, 10000 - 2430);
        // Healed to 100 first and then hit for 10. The other way round the caller would end at 100
        // and pay for 91 points.
        EXPECT_EQ(player.hit_points, 90);
    }
}

TEST_F(NodeFilesTest, WarningWindowIsRemovedBeforeTheRecordWindow) {
    od_control.user_ansi = true;
    player.hit_points = 5;
    queue({{"hit\n\r", "", "", -1, 0, 0, 0, 0, 0}});
    const std::string before = screen_text();
    // The first key answers the question in the warning and the second dismisses the window of the
    // record.
    memory_link_type("nx");
    ProcessIGMAction(0);
    const std::string sent = memory_link_take_output();
    const size_t warning = sent.find("Warning");
    const size_t question = sent.find("Do you want to Quick Heal");
    const size_t record = sent.find("Incoming Inter-IGM Announcement");
    ASSERT_NE(warning, std::string::npos);
    EXPECT_LT(warning, question);
    EXPECT_LT(question, record);
    EXPECT_EQ(player.hit_points, 4);
    // Both windows must restore what they covered, in the reverse order of opening if they
    // overlap; the warning is already gone when the record is shown.
    EXPECT_EQ(screen_text(), before);
}

TEST_F(NodeFilesTest, LeftoverTakenQueueIsDiscarded) {
    // ACTTEMP.2 is the name a queue has once it is taken. A file still there from before is
    // dropped without being applied: gold ends at 1005, where applying it too would give 2005.
    write_file("ACTTEMP.2", RawAction{"old\n\r", "", "", 0, 0, 1000, 0, 0, 0}.bytes());
    queue({{"new\n\r", "", "", 0, 0, 5, 0, 0, 0}});
    ProcessIGMAction(1);
    EXPECT_EQ(player.gold, 1005);
    EXPECT_FALSE(exists("ACTTEMP.2"));
    EXPECT_EQ(screen_text().find("old"), std::string::npos);
}

TEST_F(NodeFilesTest, QueueHeldByASenderIsLeftForTheNextPoll) {
    queue({{"later\n\r", "", "", 0, 0, 7, 0, 0, 0}});
    ShareOpenStatus status;
    const int fd =
        share_open(path("ACTION.2").c_str(), O_RDWR | O_APPEND, ShareMode::deny_all, &status);
    ASSERT_GE(fd, 0);
    od_control.user_ansi = true;
    od_set_attrib(0x0E);
    // A held queue is not the same as no queue: with no queue the poll sets the colour to 0x02,
    // here it returns before that and leaves 0x0E.
    ProcessIGMAction(1);
    EXPECT_EQ(player.gold, 1000);
    EXPECT_TRUE(exists("ACTION.2"));
    // The queue was not moved to its taken name either, so the sender still writes to the file
    // that the next poll will read.
    EXPECT_FALSE(exists("ACTTEMP.2"));
    EXPECT_EQ(od_screen_model().attribute(), 0x0E) << "a failed take leaves the colour alone";
    close(fd);
    ProcessIGMAction(1);
    // Applied once: 1000 + 7. The refused poll before added nothing.
    EXPECT_EQ(player.gold, 1007);
    EXPECT_FALSE(exists("ACTION.2"));
}

// A damaged queue never crashes, never reads past a slot and never applies a
// record cut short; stat sums stop at the ends of their fields.
TEST_F(NodeFilesTest, DamagedQueues) {
    const Bytes whole = RawAction{"ok\n\r", "", "", 0, 0, 5, 0, 0, 0}.bytes();
    struct Case {
        const char* name;
        Bytes content;
        int32_t gold_after;
        size_t shown; // times "ok" reached the screen output
    };
    Bytes whole_and_part = whole;
    whole_and_part.insert(whole_and_part.end(), whole.begin(), whole.begin() + 200);
    // 100 bytes end inside the first text. 370 bytes hold the texts, the hit points and the
    // experience but stop just where the gold begins, so a reader that took what was there would
    // apply half a record. In the last case the whole record counts and the 200 bytes behind it do
    // not.
    const Case cases[] = {
        {"empty", {}, 1000, 0},
        {"first slot cut short", Bytes(whole.begin(), whole.begin() + 100), 1000, 0},
        {"record cut short after its texts", Bytes(whole.begin(), whole.begin() + 370), 1000, 0},
        {"whole record then a part", whole_and_part, 1005, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.gold = 1000;
        write_file("ACTION.2", c.content);
        ProcessIGMAction(1);
        EXPECT_EQ(player.gold, c.gold_after);
        EXPECT_EQ(count_of(memory_link_take_output(), "ok"), c.shown);
        // Even a queue with nothing usable in it is removed, so the same damage is not met again
        // on every poll.
        EXPECT_FALSE(exists("ACTION.2"));
        EXPECT_FALSE(exists("ACTTEMP.2"));
    }
}

TEST_F(NodeFilesTest, UnterminatedTextsStayInsideTheirSlots) {
    RawAction action;
    // All 120 bytes of each slot are letters, so no zero byte separates the three texts. Reading
    // the first as a plain string would run on into the Bs.
    action.text1 = std::string(120, 'A');
    action.text2 = std::string(120, 'B');
    action.text3 = std::string(120, 'C');
    queue({action});
    ProcessIGMAction(1);
    // The last byte of the slot gives way to the terminator, which leaves 119 letters.
    EXPECT_EQ(std::string(act1), std::string(119, 'A'));
    EXPECT_EQ(std::string(act2), std::string(119, 'B'));
    EXPECT_EQ(std::string(act3), std::string(119, 'C'));
}

TEST_F(NodeFilesTest, StatChangesClampToTheirFields) {
    // Each start value is chosen with its change: -100 - 32768 and 32000 + 1000 pass the ends of
    // 16 bits, and 1000 + INT32_MAX passes the end of 32 bits. Wrapped sums would turn a gain into
    // a loss.
    player.hit_points = -100;
    player.hit_max = 30000;
    player.experience = 5;
    player.gold = 1000;
    player.bank = -5;
    player.gems = 32000;
    RawAction action;
    action.hit_points = INT16_MIN;
    action.hit_max = INT16_MAX;
    action.experience = INT32_MIN;
    action.gold = INT32_MAX;
    action.bank = INT32_MIN;
    action.gems = 1000;
    queue({action});
    // -100 hit points are far below the limit, so the question comes up and needs an answer before
    // the queue is applied.
    memory_link_type("n"); // the warning's question
    ProcessIGMAction(1);
    EXPECT_EQ(player.hit_points, INT16_MIN);
    EXPECT_EQ(player.hit_max, INT16_MAX);
    // The one sum that still fits: 5 above the lowest value. It must come out exact and not be
    // pulled to the end of the range.
    EXPECT_EQ(player.experience, INT32_MIN + 5);
    EXPECT_EQ(player.gold, INT32_MAX);
    EXPECT_EQ(player.bank, INT32_MIN);
    EXPECT_EQ(player.gems, INT16_MAX);
}

TEST_F(NodeFilesTest, WarningSurvivesALevelThatWouldDivideByZero) {
    // The limit is hit_max divided by level plus two, as in 100 / 5 at level 3, so this level
    // makes the divisor 0. The warning is then left out and the record is applied as usual; no key
    // is typed because nothing asks.
    player.level = -2;
    player.hit_points = 1;
    queue({{"hit\n\r", "", "", -1, 0, 0, 0, 0, 0}});
    ProcessIGMAction(1);
    EXPECT_EQ(player.hit_points, 0);
    EXPECT_EQ(memory_link_take_output().find("Warning!"), std::string::npos);
}

// --- A non-player warrior ------------------------------------------------------

class NonPlayerTargetTest : public NodeFilesTest {
  protected:
    void SetUp() override {
        NodeFilesTest::SetUp();
        std::memset(&opponent, 0, sizeof opponent);
        std::snprintf(opponent.name, sizeof opponent.name, "Grak");
        std::snprintf(opponent.plain_name, sizeof opponent.plain_name, "Grak");
        std::snprintf(opponent.real_name, sizeof opponent.real_name, "NPC 1");
        // The account is the position in NPC.DAT, so this warrior is the second record of the
        // file.
        opponent.account = 1;
        opponent.is_npc = 1;
        opponent.hit_max = 50;
        opponent.experience = 95;
        opponent.gold = 40;
        opponent.gems = 3;
        opponent.bank = 500;
        opponent.on_now = 1;
        opponent.level = 2;
        uint8_t record[kHostRecordSize] = {};
        // A copy that differs only in its name goes first. If a write went to the wrong place, the
        // name of the first record would show it.
        PlayerRecord other = opponent;
        std::snprintf(other.name, sizeof other.name, "Other");
        encode_host_record(other, record);
        Bytes file(record, record + sizeof record);
        encode_host_record(opponent, record);
        file.insert(file.end(), record, record + sizeof record);
        write_file("NPC.DAT", file);
        // Changed only in memory, after the base set-up has stored the caller; the checks on these
        // fields look at the globals.
        player.experience = 100;
        player.gems = 1;
    }
    PlayerRecord stored_warrior() {
        const Bytes file = read_file("NPC.DAT");
        PlayerRecord rec;
        std::memset(&rec, 0, sizeof rec);
        // A file too short for two records gives back a zeroed warrior, so the checks fail on
        // their values instead of the decoder reading past the end.
        if (file.size() >= 2 * kHostRecordSize) {
            decode_host_record(file.data() + kHostRecordSize, rec);
        }
        return rec;
    }
    static void hit(int16_t damage) {
        // Damage is given as a positive number and sent as a negative hit point change. The
        // negation yields an int, hence the cast. The send works on the global opponent, so a test
        // sets its hit points first.
        IGMAction("", "", "", static_cast<int16_t>(-damage), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  kNonPlayerTarget, 1, 0);
    }
};

TEST_F(NonPlayerTargetTest, KillPaysTheCallerAndTheGypsy) {
    opponent.hit_points = 5;
    hit(10);
    // The caller gets 9 for a warrior with 95 experience, a tenth with the fraction dropped.
    EXPECT_EQ(player.experience, 109);
    EXPECT_EQ(player.gold, 1040);
    EXPECT_EQ(player.gems, 4);
    const PlayerRecord stored = stored_warrior();
    EXPECT_STREQ(stored.name, "Grak");
    EXPECT_EQ(stored.dead, 5);
    EXPECT_EQ(stored.on_now, 0);
    // The stored value is 5 - 10 = -5; it is not raised to 0.
    EXPECT_EQ(stored.hit_points, -5);
    EXPECT_EQ(stored.gold, 0);
    EXPECT_EQ(stored.gems, 0);
    EXPECT_EQ(stored.bank, 0);
    // The reward is not taken from the warrior: its own experience stays, while gold, gems and
    // bank are emptied.
    EXPECT_EQ(stored.experience, 95);
    int32_t hoard_gold = 0;
    int16_t hoard_gems = 0;
    read_gypsy_hoard(&hoard_gold, &hoard_gems);
    // The 500 from the warrior's bank go to the hoard, and the caller gets only the 40 it carried.
    // The gems in the hoard are checked as a range, as no single number is fixed for them.
    EXPECT_EQ(hoard_gold, 500);
    EXPECT_GE(hoard_gems, 0);
    EXPECT_LE(hoard_gems, 3);
    EXPECT_NE(screen_text().find("You have killed Grak, gaining 40 gold, 3 gems and 9 experience."),
              std::string::npos)
        << screen_text();
    EXPECT_FALSE(exists("ACTION.1")) << "nothing goes to any queue";
    PlayerRecord other;
    // Decoding from the start of the file gives the first record, the neighbour of the one that
    // was written.
    decode_host_record(read_file("NPC.DAT").data(), other);
    EXPECT_STREQ(other.name, "Other") << "only the warrior's own record is written";
}

// A kill that cannot be stored did not happen: the warrior stays as it was and
// the caller gains nothing from it.
TEST_F(NonPlayerTargetTest, KillThatCannotBeStoredPaysNothing) {
    opponent.hit_points = 5;
    const Bytes stored_before = read_file("NPC.DAT");
    bool delivered = true;
    {
        // The limit also keeps GYPSY.DAT and the caller's record from being written, so a reward
        // paid before the warrior is stored would exist in memory alone.
        FileSizeLimit limit(0);
        delivered =
            IGMAction("", "", "", -10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNonPlayerTarget, 1, 0);
    }
    EXPECT_FALSE(delivered);
    // The warrior in memory is back at 5 and not at -5, so it can be fought on and the next hit
    // starts from the right value.
    EXPECT_EQ(opponent.hit_points, 5);
    EXPECT_EQ(opponent.dead, 0);
    EXPECT_EQ(opponent.gold, 40);
    EXPECT_EQ(player.gold, 1000);
    EXPECT_EQ(player.experience, 100);
    EXPECT_EQ(player.gems, 1);
    // Compared byte for byte, which also rules out a shortened file or a change to the other
    // record.
    EXPECT_EQ(read_file("NPC.DAT"), stored_before);
    EXPECT_FALSE(exists("GYPSY.DAT"));
    EXPECT_EQ(screen_text().find("killed"), std::string::npos);
}

TEST_F(NonPlayerTargetTest, SurvivorIsWrittenBackHurt) {
    // One more than the damage, so the warrior is left with a single hit point and keeps its gold
    // and its bank.
    opponent.hit_points = 11;
    hit(10);
    const PlayerRecord stored = stored_warrior();
    EXPECT_EQ(stored.hit_points, 1);
    EXPECT_EQ(stored.dead, 0);
    EXPECT_EQ(stored.gold, 40);
    EXPECT_EQ(stored.bank, 500);
    EXPECT_EQ(player.gold, 1000);
    EXPECT_EQ(player.experience, 100);
    // The hoard file is created by a kill; a hit that the warrior survives must not touch it.
    EXPECT_FALSE(exists("GYPSY.DAT"));
    EXPECT_EQ(screen_text().find("killed"), std::string::npos);
}

} // namespace
