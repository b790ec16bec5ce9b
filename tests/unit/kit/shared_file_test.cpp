// The retrying openers: how long another node may hold a file, what the caller
// is told when it holds it longer, the files they create, and appends that never
// land in a queue another node has taken.
#include <cstdio>
#include <cstring>
#include <string>

#include "igm_sdk/store/shared_file.h"
#include "platform/share_open.h"
#include "store_fixture.h"

using namespace kelvora;

namespace {

using SharedFileTest = store_test::StoreTest;
using store_test::OtherNode;

TEST_F(SharedFileTest, FailedAttemptsBeforeSuccessOrRefusal) {
    const struct {
        int failures;
        bool opens;
        const char* gopen_says;
    } cases[] = {
        {0, true, ""},
        {40, true, ""},
        {41, true, "\r\nOPEN COLLISION - File: %s Count: 41\n\r"},
        {45, true, "\r\nOPEN COLLISION - File: %s Count: 45\n\r"},
        {80, true, "\r\nOPEN COLLISION - File: %s Count: 80\n\r"},
        {81, false, "\r\nGOPEN: ACCESS DENIED\n\r"},
    };
    const std::string file = path("GYPSY.DAT");
    for (const auto& c : cases) {
        shared_file_fail_next_attempts(c.failures);
        FILE* stream = gopen(file.c_str(), kOpenBinary, kExclusive);
        EXPECT_EQ(stream != nullptr, c.opens) << c.failures << " failures";
        if (stream != nullptr) {
            std::fclose(stream);
        }
        char expected[256];
        std::snprintf(expected, sizeof expected, c.gopen_says, file.c_str());
        EXPECT_EQ(output(), expected) << c.failures << " failures";
        // The sysop reads in the log what the caller was told, as one line.
        if (c.gopen_says[0] != '\0') {
            const std::string told = expected; // "\r\n...\n\r"
            EXPECT_TRUE(logged(told.substr(2, told.size() - 4))) << c.failures << " failures";
        }

        // myopen has the same count of attempts, and no collision line.
        if (c.failures < 80) {
            continue;
        }
        char mode[] = "rb";
        shared_file_fail_next_attempts(c.failures);
        stream = myopen(file.c_str(), mode, ShareMode::deny_write);
        EXPECT_EQ(stream != nullptr, c.opens) << c.failures << " failures, myopen";
        if (stream != nullptr) {
            std::fclose(stream);
        }
        EXPECT_EQ(output(), c.opens ? "" : "\n\rFILE OPEN: ACCESS DENIED\n\r")
            << c.failures << " failures, myopen";
        EXPECT_EQ(logged("FILE OPEN: ACCESS DENIED"), !c.opens) << c.failures << " failures";
    }
}

TEST_F(SharedFileTest, FileHeldForMostOfTheQuietWindowOpensWithoutAWord) {
    // The first four 50 ms waits end after 200 ms, and only a later success is
    // told; a 150 ms hold leaves the scheduler room for its own delays.
    write_file("NPC.DAT", "record");
    OtherNode other(path("NPC.DAT"), ShareMode::deny_all, 150);
    FILE* stream = gopen(path("NPC.DAT").c_str(), kOpenBinary, kSharedRead);
    ASSERT_NE(stream, nullptr);
    char bytes[6];
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), sizeof bytes);
    std::fclose(stream);
    EXPECT_EQ(output(), "");
}

TEST_F(SharedFileTest, FileHeldPastTheWindowIsRefusedAndKeptWhole) {
    write_file("INFO.1", "the host's lines");
    OtherNode other(path("INFO.1"), ShareMode::deny_write);

    EXPECT_EQ(gopen(path("INFO.1").c_str(), kOpenText, kExclusive), nullptr);
    EXPECT_EQ(output(), "\r\nGOPEN: ACCESS DENIED\n\r");

    // A "w" open must not cut the file it was refused.
    char mode[] = "w";
    EXPECT_EQ(myopen(path("INFO.1").c_str(), mode, ShareMode::deny_all), nullptr);
    EXPECT_EQ(output(), "\n\rFILE OPEN: ACCESS DENIED\n\r");
    EXPECT_EQ(read_file("INFO.1"), "the host's lines");

    // Readers may share with the other node's reader.
    FILE* reader = gopen(path("INFO.1").c_str(), kOpenText, kSharedRead);
    EXPECT_NE(reader, nullptr);
    if (reader != nullptr) {
        std::fclose(reader);
    }
    other.release();
    FILE* writer = myopen(path("INFO.1").c_str(), mode, ShareMode::deny_all);
    ASSERT_NE(writer, nullptr);
    std::fclose(writer);
    EXPECT_EQ(size_of("INFO.1"), 0u);
    EXPECT_EQ(output(), "");
}

TEST_F(SharedFileTest, ReadingAMissingFileCreatesItEmpty) {
    FILE* stream = gopen(path("NPCS.INV").c_str(), kOpenBinary, kSharedRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fgetc(stream), EOF);
    std::fclose(stream);
    ASSERT_TRUE(exists("NPCS.INV"));
    EXPECT_EQ(size_of("NPCS.INV"), 0u);
}

TEST_F(SharedFileTest, OtherFailuresEndGopenAtOnceAndMyopenAfterItsRetries) {
    const std::string nowhere = path("no/such/dir/FILE.DAT");
    EXPECT_EQ(gopen(nowhere.c_str(), kOpenBinary, kSharedRead), nullptr);
    EXPECT_EQ(output(), "");
    char mode[] = "rb";
    EXPECT_EQ(myopen(nowhere.c_str(), mode, ShareMode::deny_write), nullptr);
    EXPECT_EQ(output(), "\n\rFILE OPEN: ACCESS DENIED\n\r");
}

TEST_F(SharedFileTest, UpdateOfAMissingFileCreatesItAndRewritesTheMode) {
    const struct {
        const char* mode;
        bool file_there;
        const char* mode_after;
    } cases[] = {
        {"r+b", false, "w+b"}, {"R+B", false, "w+b"}, {"r+t", false, "w+t"},
        {"r+b", true, "r+b"},  {"rb", true, "rb"},
    };
    for (const auto& c : cases) {
        std::remove(path("CURRENT.DAY").c_str());
        if (c.file_there) {
            write_file("CURRENT.DAY", std::string("\x07\x00", 2));
        }
        char mode[8];
        std::snprintf(mode, sizeof mode, "%s", c.mode);
        FILE* stream = myopen(path("CURRENT.DAY").c_str(), mode, ShareMode::deny_all);
        ASSERT_NE(stream, nullptr) << c.mode;
        std::fclose(stream);
        EXPECT_STREQ(mode, c.mode_after);
        EXPECT_TRUE(exists("CURRENT.DAY"));
        EXPECT_EQ(size_of("CURRENT.DAY"), c.file_there ? 2u : 0u) << c.mode;
    }
    EXPECT_EQ(output(), "");
}

TEST_F(SharedFileTest, AppendsGoToTheEndWhateverThePosition) {
    write_file("CHAT.2", "first");
    FILE* stream = gopen(path("CHAT.2").c_str(), kOpenBinary | kOpenAppend, kExclusive);
    ASSERT_NE(stream, nullptr);
    std::fseek(stream, 0, SEEK_SET);
    std::fputs("+second", stream);
    std::fclose(stream);
    EXPECT_EQ(read_file("CHAT.2"), "first+second");
}

// The receiving node takes the queue between the sender's open and its lock.
std::string g_queue;
std::string g_taken;
void receiver_takes_queue() {
    EXPECT_EQ(take_by_rename(g_queue.c_str(), g_taken.c_str()), TakeStatus::taken);
}

TEST_F(SharedFileTest, AppendAfterTheQueueWasTakenStartsAFreshQueue) {
    g_queue = path("ACTION.2");
    g_taken = path("ACTTEMP.2");
    write_file("ACTION.2", "older record");
    share_open_after_next_open(receiver_takes_queue);
    FILE* stream = gopen(g_queue.c_str(), kOpenBinary | kOpenAppend, kExclusive);
    ASSERT_NE(stream, nullptr);
    std::fputs("new record", stream);
    std::fclose(stream);
    EXPECT_EQ(read_file("ACTTEMP.2"), "older record");
    EXPECT_EQ(read_file("ACTION.2"), "new record");
}

} // namespace
