// ?key in a loop sees a key that is typed while the loop runs, as a PC's
// keyboard interrupt would have put it into the buffer.
#include <gtest/gtest.h>

#include "tests/support/live_session.h"
#include "tests/support/run_program.h"

namespace {

using kalvo::testing::LiveSession;

TEST(KeyQuerySession, ALoopOfQueriesSeesAKeyTypedWhileItRuns) {
    LiveSession s(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + kalvo::testing::make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"})});
    s.type(": w 0 begin 1 + ?key until key emit 0 > . ;\nw\n");
    ASSERT_TRUE(s.wait_for("(0) w", 10000)) << s.output();
    size_t echo = s.output().find("(0) w");
    s.read_for(300);  // the loop is polling by now
    s.type("x");
    EXPECT_TRUE(s.wait_for("x-1", 10000, echo)) << s.output();
    EXPECT_EQ(s.finish(10000), 0);
}

}  // namespace
