// The door directory kelvdoor looks in for a node's presence: the program's own,
// or the DOORDIR of its KELVORA.CFG read by the toolkit's line rules.
#include "kelvdoor/realm_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "unit/platform/temp_dir.h"

using namespace kelvora::kelvdoor;

namespace {

TEST(RealmDirTest, ProgramsDirectoryOrItsDoorDir) {
    TempDir dir;
    EXPECT_EQ(realm_dir(dir.path()), dir.path()) << "no configuration file";
    const struct {
        const char* config;
        const char* expected; // nullptr: the program's own directory
    } cases[] = {
        {"Nodes 4\nBBSDir /games/lord\n", nullptr},
        {"DOORDIR /bbs/kelvora\n", "/bbs/kelvora/"},
        {"  doordir\t/bbs/kelvora/   ; the shared realm\r\nNodes 4\r\n", "/bbs/kelvora/"},
        {";DOORDIR /bbs/old\nDOORDIR /bbs/a\nDOORDIR /bbs/b", "/bbs/b/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        std::ofstream(dir / "KELVORA.CFG", std::ios::binary | std::ios::trunc) << c.config;
        EXPECT_EQ(realm_dir(dir.path()), c.expected != nullptr ? c.expected : dir.path());
    }
}

} // namespace
