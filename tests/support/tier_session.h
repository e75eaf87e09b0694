// A session of the program for the tests that compare the two tiers: the
// same input run with and without -O over one drive of its own, with room
// for a few hundred definitions, whose optimised code is larger.
#pragma once
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace kalvo::testing {

inline ProgramRun run_tier_session(const std::string& input, std::vector<std::string> args, int timeout_ms,
                                   int break_after_ms) {
    static const std::string drive =
        make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    args.insert(args.begin(), "-m400");
    return run_program(KALVO_BIN, args, {"KALVO_DRIVE=" + drive}, input, {{}, timeout_ms, break_after_ms});
}

}  // namespace kalvo::testing
