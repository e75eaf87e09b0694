// The test program maps the hosted PC's fixed memory first, as the real entry
// does, so that screen memory, low memory and the high pool exist for tests.
#include <gtest/gtest.h>

#include "platform/process/memory_map.h"

int main(int argc, char** argv) {
    if (!kalvo::platform::map_fixed_memory()) return 2;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
