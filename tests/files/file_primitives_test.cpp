// The file primitives under the words and the loaders: names staged in the
// scratch string, Ctrl-Break's hold-off balanced on every way out, and the
// source loader reading through them.
#include "files/file_primitives.h"
#include "input/load_files.h"
#include "kernel/system_vars.h"
#include "tests/support/file_fixture.h"

namespace {

using namespace kalvo;
using kalvo::testing::FileFixture;

class FilePrimitives : public FileFixture {
public:
    static char* scratch_body() { return reinterpret_cast<char*>(uintptr_t(sys.ScratchString + sizeof(StringHeader))); }
};

TEST_F(FilePrimitives, ANameInHighMemoryReachesDosThroughTheScratchString) {
    put("TEN.BIN", "0123456789");
    static const char name[] = "ten.bin";
    ASSERT_GE(uintptr_t(name), low_memory_limit);
    uint16_t not_found = 0;
    FileResult r = file_exists(name, &not_found);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.value, 1u);
    EXPECT_STREQ(scratch_body(), "ten.bin");
    // A name that is in the scratch string already, as s" leaves one.
    std::strcpy(scratch_body(), "NONE.TXT");
    r = file_exists(scratch_body(), &not_found);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(not_found, platform::dos_file_not_found);
}

// 255 characters and the NUL fill the scratch string's body; a longer name
// cannot reach DOS, which would not know the path.
TEST_F(FilePrimitives, ANameLongerThanTheScratchStringIsAPathNotFound) {
    std::string longest(255, 'a'), longer(256, 'a');
    uint16_t not_found = 0;
    FileResult r = file_exists(longest.c_str(), &not_found);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(std::strlen(scratch_body()), 255u);
    std::strcpy(scratch_body(), "kept");
    r = file_create(longer.c_str(), 0);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.value, platform::dos_path_not_found);
    EXPECT_STREQ(scratch_body(), "kept") << "nothing was copied";
}

TEST_F(FilePrimitives, EveryWayOutLetsGoOfCtrlBreak) {
    char byte = 0;
    file_open("NONE.TXT", 0);
    file_read(12, &byte, 1);
    file_write(12, &byte, 1);
    file_seek(12, 0, 0);
    file_size(12);
    file_close(12);
    file_delete("NONE.TXT");
    file_exists(std::string(300, 'x').c_str(), nullptr);
    FileResult created = file_create("NEW.TXT", 0);
    ASSERT_FALSE(created.carry);
    file_write(uint16_t(created.value), "abc", 3);
    file_size(uint16_t(created.value));
    file_close(uint16_t(created.value));
    EXPECT_EQ(sys.BreakCounter, 0u);
}

// The source loader opens, reads, seeks and closes through the primitives:
// its completed name went through the scratch string.
TEST_F(FilePrimitives, TheSourceLoaderReadsThroughThem) {
    put("SRC.FTH", "1 2\r\n3\r\n");
    load_file("SRC");
    EXPECT_STREQ(scratch_body(), "SRC.FTH");
    EXPECT_STREQ(read_load_line(), "1 2");
    EXPECT_STREQ(read_load_line(), "3");
    EXPECT_STREQ(read_load_line(), "");
    EXPECT_EQ(sys.LoadDepth, 0u);
    EXPECT_EQ(sys.BreakCounter, 0u);
    EXPECT_GE(result("Open-File", {name("SRC.FTH"), file_mode_read_only}), 0) << "the loader closed it";
}

}  // namespace

namespace {

using namespace kalvo;
using kalvo::testing::FileFixture;

using FileRename = FileFixture;

// 56h never replaces: the new name must be free, and a file that a handle
// holds keeps its name.
TEST_F(FileRename, ANameMovesOnlyToAFreeName) {
    put("OLD.TXT", "old");
    put("TAKEN.TXT", "taken");
    FileResult r = file_rename("OLD.TXT", "TAKEN.TXT");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.value, platform::dos_access_denied);
    EXPECT_EQ(content("TAKEN.TXT"), "taken");
    r = file_rename("NONE.TXT", "X.TXT");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.value, platform::dos_file_not_found);
    FileResult held = file_open("OLD.TXT", 0);
    ASSERT_FALSE(held.carry);
    r = file_rename("OLD.TXT", "NEW.TXT");
    EXPECT_EQ(r.value, platform::dos_access_denied);
    file_close(uint16_t(held.value));
    r = file_rename("old.txt", "new.txt");
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(content("NEW.TXT"), "old");
    EXPECT_FALSE(std::filesystem::exists(root / "OLD.TXT"));
}

}  // namespace
