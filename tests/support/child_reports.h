// Error cases of the compiler tests: each case runs in a forked child on a
// freshly booted session and must end in the error routine, whose report
// carries the case's message.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"

namespace kalvo::testing {

// Case: any struct with `source` (for the failure note) and `message`.
template <class Case>
void expect_reports(const std::vector<Case>& cases, const std::function<void(CompilerSession&, const Case&)>& run) {
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            run(s, c);
        });
        EXPECT_FALSE(r.returned()) << c.source;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.source << " printed " << r.output;
    }
}

}  // namespace kalvo::testing
