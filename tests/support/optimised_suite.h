// The second run of the behaviour tests, with the optimising tier on: with
// KALVO_TEST_TIER=O in the environment (the CTest tests labelled
// "optimised" set it), every system the tests start, in the test process
// or as a child, gets the option -O after its own arguments.
#pragma once
#include <cstdlib>
#include <cstring>

namespace kalvo::testing {

inline bool optimised_suite() {
    const char* tier = std::getenv("KALVO_TEST_TIER");
    return tier && std::strcmp(tier, "O") == 0;
}

}  // namespace kalvo::testing
