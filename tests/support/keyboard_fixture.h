// The keyboard driver installed over the shipped US layout, for the tests of
// what reads keys.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "console/key_table.h"
#include "console/keyboard_driver.h"
#include "platform/dos/dos_drive.h"
#include "tests/support/file_buffers.h"

namespace kalvo::testing {

class UsKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        platform::drive_init(KALVO_BUILD_DRIVE);
        provide_file_buffers();
        uint16_t dos_error;
        ASSERT_EQ(load_key_table("\\KALVO\\KB_US.KKB", dos_error), KeyFileStatus::loaded);
        // A system booted by an earlier test left its driver installed.
        keyboard_remove();
        keyboard_install();
    }
    void TearDown() override {
        key_fifo_clear();
        keyboard_remove();
    }
};

// The index of the first record of the key table with that name, or -1.
inline int key_record_named(const char* name) {
    for (int i = 0; i < key_records_max && key_table[i].scan != 0; ++i)
        if (std::strcmp(key_table[i].name, name) == 0) return i;
    return -1;
}

}  // namespace kalvo::testing
