// Loading a keyboard layout file: the shipped US layout and its linked key
// names, files that are short, too long or missing, and a layout without the
// named keys, which ends the program at start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "console/key_table.h"
#include "platform/dos/dos_drive.h"
#include "tests/support/file_buffers.h"
#include "tests/support/keyboard_fixture.h"
#include "tests/support/run_program.h"

namespace {

using namespace kalvo;
using kalvo::testing::key_record_named;

const char us_layout[] = "\\KALVO\\KB_US.KKB";

class KeyLayoutLoading : public ::testing::Test {
protected:
    void SetUp() override {
        platform::drive_init(KALVO_BUILD_DRIVE);
        kalvo::testing::provide_file_buffers();
    }
    void TearDown() override { platform::drive_init(KALVO_BUILD_DRIVE); }

    static KeyFileStatus load(const char* name) {
        uint16_t dos_error = 0;
        return load_key_table(name, dos_error);
    }
    // A drive of its own holding TEST.KKB with these bytes.
    static void use_drive_with(const std::string& bytes) {
        std::string root = kalvo::testing::make_drive({});
        std::ofstream(root + "/KALVO/TEST.KKB", std::ios::binary) << bytes;
        platform::drive_init(root.c_str());
    }
    static std::string layout_bytes(uint16_t count, const std::string& records) {
        return std::string{char(count & 0xFF), char(count >> 8)} + records;
    }
};

TEST_F(KeyLayoutLoading, TheUsLayoutLinksEveryKeyName) {
    ASSERT_EQ(load(us_layout), KeyFileStatus::loaded);
    for (int e = 0; e < key_name_count; ++e) {
        int r = key_record_named(key_name(e));
        ASSERT_GE(r, 0) << key_name(e);
        EXPECT_EQ(named_key_codes(e), key_table[r].codes) << key_name(e);
        for (int c = 0; c < key_class_count; ++c) EXPECT_NE(key_table[r].codes[c], key_code_none) << key_name(e);
    }
    // The grey INS is the named one; F1 keeps the file's Shift code.
    EXPECT_EQ(named_key_codes(key_name_ins)[key_plain], 0x01D2);
    EXPECT_EQ(named_key_codes(key_name_f1)[key_plain], 0x013B);
    EXPECT_EQ(named_key_codes(key_name_f1)[key_shift], 0x0254);
    EXPECT_EQ(named_key_codes(key_name_alt_a)[key_alt], 0x081E);
    // Records without a name of the table keep "none" for the driver.
    int caps = key_record_named("CAPS");
    ASSERT_GE(caps, 0);
    EXPECT_EQ(key_table[caps].codes[key_plain], key_code_none);
}

TEST_F(KeyLayoutLoading, ABadFileLeavesTheTableInUse) {
    ASSERT_EQ(load(us_layout), KeyFileStatus::loaded);
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(key_table),
                                reinterpret_cast<uint8_t*>(key_table) + sizeof key_table);
    const std::string bad[] = {
        "",                                        // no count
        "\x05",                                    // half a count
        layout_bytes(2, std::string(18 + 17, 'x')),  // a record short
        layout_bytes(111, std::string(111 * 18, 'x')),  // more than the table holds
    };
    for (const std::string& bytes : bad) {
        use_drive_with(bytes);
        EXPECT_EQ(load("\\KALVO\\TEST.KKB"), KeyFileStatus::bad_format) << bytes.size();
        EXPECT_EQ(std::memcmp(before.data(), key_table, before.size()), 0) << bytes.size();
    }
}

TEST_F(KeyLayoutLoading, AMissingFileGivesTheDosError) {
    uint16_t dos_error = 0;
    EXPECT_EQ(load_key_table("\\KALVO\\NONE.KKB", dos_error), KeyFileStatus::open_failed);
    EXPECT_EQ(dos_error, platform::dos_file_not_found);
    EXPECT_EQ(load_key_table("\\NODIR\\NONE.KKB", dos_error), KeyFileStatus::open_failed);
    EXPECT_EQ(dos_error, platform::dos_path_not_found);
}

TEST_F(KeyLayoutLoading, LinkingNamesTheFirstMissingKeyAndLinksNothing) {
    ASSERT_EQ(load(us_layout), KeyFileStatus::loaded);
    const uint16_t* f7 = named_key_codes(key_name_f1 + 6);
    KeyRecord table[key_records_max + 1];
    std::memcpy(table, key_table, sizeof table);
    int r = key_record_named("F7");
    std::strcpy(table[r].name, "f7");  // names are case-sensitive
    uint16_t codes_before = table[key_record_named("F1")].codes[key_plain];
    EXPECT_EQ(link_key_names(table), key_name_f1 + 6);
    EXPECT_EQ(named_key_codes(key_name_f1 + 6), f7);
    EXPECT_EQ(table[key_record_named("F1")].codes[key_plain], codes_before);
    // The first record of a name wins.
    std::strcpy(table[r].name, "F7");
    std::strcpy(table[key_record_named("LWIN")].name, "F7");
    EXPECT_EQ(link_key_names(table), -1);
    EXPECT_EQ(named_key_codes(key_name_f1 + 6), key_table[r].codes);
}

TEST(KeyLayoutProgram, ALayoutWithoutTheKeyNamesEndsTheProgram) {
    std::string root = kalvo::testing::make_drive({"KALVO/KALVO.HLP"});
    std::ofstream(root + "/KALVO/KB_US.KKB", std::ios::binary) << std::string(2, '\0');
    auto run = kalvo::testing::run_program(KALVO_BIN, {"-m2000"}, {"KALVO_DRIVE=" + root});
    EXPECT_TRUE(std::regex_match(run.output, std::regex("Invalid key file, at [0-9A-F]{8} "))) << run.output;
    EXPECT_EQ(run.status, 1);
}

}  // namespace
