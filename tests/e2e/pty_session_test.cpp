// The test terminal itself: it must read the cursor saves of BBS terminals the
// way they do, or screens drawn over a saved cursor would look wrong in tests.
#include <gtest/gtest.h>

#include "pty_session.h"

namespace kelvora::e2e {
namespace {

TEST(PtySessionTest, CsiSAndCsiUSaveAndRestoreTheCursor) {
    PtyOptions options;
    options.argv = {"/usr/bin/printf", "\\033[3;1Hline A\\n\\r\\033[s\\033[HBAR\\033[uline B"};
    PtySession terminal(options);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.wait_for("line B")) << terminal.screen_text();
    EXPECT_EQ(terminal.row(0), "BAR");
    EXPECT_EQ(terminal.row(2), "line A");
    EXPECT_EQ(terminal.row(3), "line B");
}

} // namespace
} // namespace kelvora::e2e
