// DOS's file functions and the int 21h dispatcher over a fresh drive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/dos_files.h"

namespace fs = std::filesystem;
using namespace kalvo::platform;

namespace {

// The access code sits in the low bits of the mode byte and the sharing mode in bits 4 to 6, so
// one of each is joined with |: read_write_access | deny_write is 0x22. A sharing part of 0 is
// compatibility mode.
constexpr uint8_t read_only_access = 0, write_only_access = 1, read_write_access = 2;
constexpr uint8_t deny_all = 0x10, deny_write = 0x20, deny_read = 0x30, deny_none = 0x40;
// Handles 0 to 4 belong to the standard devices, which leaves 5 to 19, fifteen files.
constexpr uint16_t first_handle = 5, last_handle = 19;

class DosFilesTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kalvo-files-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        fs::create_directories(root / "KALVO");
        put("TEN.BIN", "0123456789");
        drive_init(root.c_str());
    }
    void TearDown() override {
        // The handle table outlives a test, so whatever a test left open is closed here. Closing a
        // free handle only returns an error. A leftover would shift the numbers that the next test
        // expects, such as the first open giving 5.
        for (uint16_t h = first_handle; h <= last_handle; ++h) dos_close(h);
        fs::remove_all(root);
        drive_init(nullptr);
    }
    // Goes through the host and not the DOS services, so the starting content doesn't depend on
    // the code under test. Existing content is replaced.
    void put(const char* host_name, const std::string& content) {
        std::ofstream(root / host_name, std::ios::binary) << content;
    }
    // Reads through the host too, and so shows what really reached the file, whatever sharing mode
    // a DOS handle holds on it. Zero bytes are kept.
    std::string content(const char* host_name) {
        std::ifstream in(root / host_name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // For opens that must succeed. A failure is recorded but doesn't stop the test, and the value
    // returned is then the error code, not a handle.
    uint16_t open_ok(const char* name, uint8_t mode) {
        DosResult r = dos_open(name, mode);
        EXPECT_FALSE(r.carry) << name << " error " << r.value;
        return uint16_t(r.value);
    }
    // Makes a single read, so a short count shows in the length of the result. The count must not
    // exceed the 256 bytes of buffer. Reading moves the handle's position, which the seek tests
    // rely on.
    std::string read_all(uint16_t h, uint32_t count = 100) {
        char buffer[256] = {};
        DosResult r = dos_read(h, buffer, count);
        EXPECT_FALSE(r.carry);
        return std::string(buffer, r.carry ? 0 : r.value);
    }

    fs::path root;
};

DosResult failed(uint16_t error) { return DosResult{true, error}; }

}  // namespace

namespace kalvo::platform {
// Both operators stand in DosResult's own namespace because gtest's templates find them by
// argument-dependent lookup; in the unnamed namespace they would not be found.
bool operator==(DosResult a, DosResult b) { return a.carry == b.carry && a.value == b.value; }
// Makes a failed comparison readable: {true, 5} prints as "error 5" and {false, 10} as "ok 10".
std::ostream& operator<<(std::ostream& o, DosResult r) { return o << (r.carry ? "error " : "ok ") << r.value; }
}  // namespace kalvo::platform

namespace {

TEST_F(DosFilesTest, CreateWriteSeekRead) {
    DosResult created = dos_create("\\kalvo\\Data.bin", 0);
    ASSERT_FALSE(created.carry);
    uint16_t h = uint16_t(created.value);
    EXPECT_GE(h, first_handle);
    EXPECT_TRUE(fs::exists(root / "KALVO" / "DATA.BIN"));  // new names in upper case
    EXPECT_EQ(dos_write(h, "hello", 5), (DosResult{false, 5}));
    // The write left the position at 5, so without this seek the read would start at the end and
    // return nothing.
    EXPECT_EQ(dos_seek(h, 0, 0), (DosResult{false, 0}));
    EXPECT_EQ(read_all(h), "hello");  // a short count at the end of the file
    EXPECT_EQ(read_all(h), "");
    EXPECT_EQ(dos_close(h), (DosResult{false, 0}));
    EXPECT_EQ(dos_close(h), failed(dos_invalid_handle));
    EXPECT_EQ(content("KALVO/DATA.BIN"), "hello");
}

// The name is given in lower case, yet the file that matches up to case is emptied and keeps its
// spelling.
TEST_F(DosFilesTest, CreateTruncatesAnExistingFileUnderItsOwnName) {
    DosResult r = dos_create("ten.bin", 0);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(fs::file_size(root / "TEN.BIN"), 0u);
    // On a host that ignores case, ten.bin exists as well but is the same file, and that is
    // accepted. equivalent() is reached only when ten.bin exists.
    EXPECT_FALSE(fs::exists(root / "ten.bin") && !fs::equivalent(root / "ten.bin", root / "TEN.BIN"));
}

TEST_F(DosFilesTest, ReadOnlyAttribute) {
    // The attribute takes effect for later opens; the handle returned here may still write, or a
    // read-only file could never be given content.
    DosResult r = dos_create("LOCKED.TXT", dos_attribute_read_only);
    ASSERT_FALSE(r.carry);
    uint16_t h = uint16_t(r.value);
    EXPECT_EQ(dos_write(h, "abc", 3), (DosResult{false, 3}));  // the creating handle still writes
    dos_close(h);
    // 0x21 is read-only, 0x01, together with archive, 0x20.
    EXPECT_EQ(dos_get_attributes("locked.txt"), (DosResult{false, 0x21}));
    EXPECT_EQ(dos_open("locked.txt", write_only_access), failed(dos_access_denied));
    EXPECT_EQ(dos_open("locked.txt", read_write_access), failed(dos_access_denied));
    // Creating over a file would empty it, so it needs write permission too. The content check
    // below shows that it was refused before anything was cut off.
    EXPECT_EQ(dos_create("locked.txt", 0), failed(dos_access_denied));
    EXPECT_EQ(dos_delete("locked.txt"), failed(dos_access_denied));
    EXPECT_EQ(content("LOCKED.TXT"), "abc");
    dos_close(open_ok("locked.txt", read_only_access));
}

TEST_F(DosFilesTest, ErrorCodes) {
    fs::create_directories(root / "Dir");
    put("Dir/x.txt", "x");
    struct Case {
        const char* what;
        DosResult got, expected;
    } cases[] = {
        {"open missing file", dos_open("NONE.TXT", 0), failed(dos_file_not_found)},
        {"open in missing directory", dos_open("NODIR\\TEN.BIN", 0), failed(dos_path_not_found)},
        {"open a directory", dos_open("dir", 0), failed(dos_access_denied)},
        {"create over a directory", dos_create("dir", 0), failed(dos_access_denied)},
        {"create a directory", dos_create("NEWDIR", dos_attribute_directory), failed(dos_access_denied)},
        {"create a volume label", dos_create("LABEL", dos_attribute_volume), failed(dos_access_denied)},
        {"create in missing directory", dos_create("NODIR\\NEW.TXT", 0), failed(dos_path_not_found)},
        {"bad access code", dos_open("TEN.BIN", 3), failed(dos_invalid_access_code)},
        {"bad sharing mode", dos_open("TEN.BIN", 0x50), failed(dos_invalid_access_code)},
        {"delete missing file", dos_delete("NONE.TXT"), failed(dos_file_not_found)},
        {"delete in missing directory", dos_delete("NODIR\\X"), failed(dos_path_not_found)},
        {"delete a directory", dos_delete("DIR"), failed(dos_access_denied)},
        {"attributes of missing file", dos_get_attributes("NONE.TXT"), failed(dos_file_not_found)},
        {"attributes in missing directory", dos_get_attributes("NODIR\\X"), failed(dos_path_not_found)},
        {"attributes of a file", dos_get_attributes("ten.bin"), DosResult{false, dos_attribute_archive}},
        {"attributes of a directory", dos_get_attributes("dir"), DosResult{false, dos_attribute_directory}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_TRUE(fs::exists(root / "Dir" / "x.txt"));
}

TEST_F(DosFilesTest, BadHandles) {
    // This handle is opened and closed to get a number within the table that is free again, next
    // to the numbers that are out of range.
    uint16_t h = open_ok("TEN.BIN", read_write_access);
    dos_close(h);
    char buffer[4];
    // The standard devices, a closed handle, and numbers beyond the table.
    for (uint16_t bad : {uint16_t(0), uint16_t(1), uint16_t(4), h, uint16_t(20), uint16_t(0xFFFF)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(dos_read(bad, buffer, 4), failed(dos_invalid_handle));
        EXPECT_EQ(dos_write(bad, buffer, 4), failed(dos_invalid_handle));
        EXPECT_EQ(dos_seek(bad, 0, 0), failed(dos_invalid_handle));
        EXPECT_EQ(dos_close(bad), failed(dos_invalid_handle));
    }
}

TEST_F(DosFilesTest, AccessModesRestrictTheHandle) {
    char buffer[4];
    // deny_none on both opens lets a reader and a writer hold the file at once, so the refusals
    // below come from each handle's access code and not from sharing.
    uint16_t reader = open_ok("TEN.BIN", read_only_access | deny_none);
    EXPECT_EQ(dos_write(reader, "ab", 2), failed(dos_access_denied));
    // A write of no bytes sets the size to the position, here 0, so letting it through would empty
    // the file.
    EXPECT_EQ(dos_write(reader, "", 0), failed(dos_access_denied));  // no truncation either
    uint16_t writer = open_ok("TEN.BIN", write_only_access | deny_none);
    EXPECT_EQ(dos_read(writer, buffer, 4), failed(dos_access_denied));
    EXPECT_EQ(dos_write(writer, "ab", 2), (DosResult{false, 2}));
    // Each handle has its own position. The writer stands at 2, but the reader still starts at 0
    // and sees the two new bytes before the old "23456789".
    EXPECT_EQ(read_all(reader), "ab23456789");
}

// The lowest free handle is given out, so the fifteen opens return 5 to 19 in order and, once 9 is
// closed, the next open returns 9.
TEST_F(DosFilesTest, HandleTableHoldsFifteenFiles) {
    for (uint16_t expected = first_handle; expected <= last_handle; ++expected)
        EXPECT_EQ(open_ok("TEN.BIN", read_only_access | deny_none), expected);
    EXPECT_EQ(dos_open("TEN.BIN", read_only_access | deny_none), failed(dos_too_many_open_files));
    // A full table must be noticed before the host file is made. Otherwise a failed create would
    // leave an empty NEW.TXT behind, which the check below rules out.
    EXPECT_EQ(dos_create("NEW.TXT", 0), failed(dos_too_many_open_files));
    uint16_t taken = 0;
    EXPECT_EQ(dos_extended_open("NEW.TXT", 0, 0, 0x11, &taken), failed(dos_too_many_open_files));
    EXPECT_FALSE(fs::exists(root / "NEW.TXT"));
    dos_close(9);
    EXPECT_EQ(open_ok("TEN.BIN", read_only_access | deny_none), 9);
}

TEST_F(DosFilesTest, SharingModes) {
    struct Case {
        // Whole mode bytes, access and sharing together. Sharing is checked both ways: neither
        // open may deny what the other one does. With 0x31 first (write, deny read), 0x41 may
        // write beside it, but 0x42 also reads and is refused. With 0x40 first, 0x31 is refused
        // because the first one already reads.
        uint8_t first, second;
        bool second_allowed;
    } cases[] = {
        {read_only_access | deny_all, read_only_access | deny_none, false},
        {read_only_access | deny_none, read_only_access | deny_all, false},
        {read_only_access | 0, read_only_access | deny_all, false},  // compatibility mode
        {read_only_access | deny_none, read_write_access | deny_none, true},
        {read_only_access | 0, read_write_access | 0, true},
        {read_only_access | deny_write, read_only_access | deny_none, true},
        {read_only_access | deny_write, write_only_access | deny_none, false},
        {write_only_access | deny_none, read_only_access | deny_write, false},
        {write_only_access | deny_read, write_only_access | deny_none, true},
        {write_only_access | deny_read, read_write_access | deny_none, false},
        {read_only_access | deny_none, write_only_access | deny_read, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.first) << " then " << int(c.second));
        uint16_t first = open_ok("TEN.BIN", c.first);
        // Another spelling on purpose: sharing must follow the file and not the text of the name.
        DosResult second = dos_open("ten.bin", c.second);
        EXPECT_EQ(second.carry, !c.second_allowed);
        if (!c.second_allowed) {
            EXPECT_EQ(second.value, dos_access_denied);
        }
        // Both handles go before the next row, as a remaining one would take part in its sharing
        // check.
        if (!second.carry) dos_close(uint16_t(second.value));
        dos_close(first);
    }
    // A deny-all open holds against creating over the file, and lets go when closed.
    uint16_t exclusive = open_ok("TEN.BIN", read_only_access | deny_all);
    EXPECT_EQ(dos_create("TEN.BIN", 0), failed(dos_access_denied));
    // The refused create must not have emptied the file first.
    EXPECT_EQ(content("TEN.BIN"), "0123456789");
    dos_close(exclusive);
    // Opening it deny-all again succeeds only if the close really gave up the earlier claim.
    dos_close(open_ok("TEN.BIN", read_only_access | deny_all));
}

TEST_F(DosFilesTest, ZeroByteWriteSetsTheSizeToThePosition) {
    uint16_t h = open_ok("TEN.BIN", read_write_access);
    EXPECT_EQ(dos_seek(h, 4, 0), (DosResult{false, 4}));
    // With a count of 0 no data is read, so the buffer may be null. The file is cut at the
    // position, from 10 bytes to 4.
    EXPECT_EQ(dos_write(h, nullptr, 0), (DosResult{false, 0}));
    EXPECT_EQ(fs::file_size(root / "TEN.BIN"), 4u);
    // A seek by 0 from the current position moves nothing and returns the position, which shows
    // that the cut left it at 4.
    EXPECT_EQ(dos_seek(h, 0, 1), (DosResult{false, 4}));
    EXPECT_EQ(dos_seek(h, 8, 0), (DosResult{false, 8}));  // beyond the end: the file grows
    EXPECT_EQ(dos_write(h, nullptr, 0), (DosResult{false, 0}));
    // The length is given because the string would otherwise end at its first zero byte, after
    // "0123". The bytes between the old end and 8 read as zeros.
    EXPECT_EQ(content("TEN.BIN"), std::string("0123\0\0\0\0", 8));
}

// The rows share one handle, so their order counts: each starts where the one before left off.
// Seeking to 3 and reading a byte leaves 4, 2 more gives 6, the read makes it 7, and -5 then gives
// 2. A refused seek leaves the position alone, which the byte read after it proves.
TEST_F(DosFilesTest, SeekOrigins) {
    uint16_t h = open_ok("TEN.BIN", read_only_access);
    struct Case {
        int32_t offset;
        uint8_t origin;
        DosResult expected;
        char next;  // the byte read there, 0 for none
    } cases[] = {
        {3, 0, {false, 3}, '3'},          // from the start
        {2, 1, {false, 6}, '6'},          // from the position after that read (4)
        {-5, 1, {false, 2}, '2'},         // backwards
        {0, 2, {false, 10}, 0},           // the end: the size
        {-3, 2, {false, 7}, '7'},
        {5, 2, {false, 15}, 0},           // beyond the end
        {8, 0, {false, 8}, 0},
        {-1, 0, failed(dos_seek_error), '8'},    // before the start: the position stays at 8
        {-100, 1, failed(dos_seek_error), '9'},
        {-11, 2, failed(dos_seek_error), 0},
        {0, 3, failed(dos_invalid_function), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << int(c.origin));
        EXPECT_EQ(dos_seek(h, c.offset, c.origin), c.expected);
        // Rows with 0 here read nothing, and so the position stays exactly where the seek put it.
        if (c.next) {
            EXPECT_EQ(read_all(h, 1), std::string(1, c.next));
        }
    }
}

// The action's low digit says what to do with an existing file: 0 fails, 1 opens, 2 replaces. The
// high digit 1 creates a missing one, and 0 fails. So 0x11 opens or creates. The word stored
// through the last pointer tells which happened: 1 opened, 2 created, 3 replaced.
TEST_F(DosFilesTest, ExtendedOpenActions) {
    uint16_t taken = 0;
    EXPECT_EQ(dos_extended_open("NEW.TXT", read_write_access, 0, 0x01, &taken), failed(dos_file_not_found));
    EXPECT_EQ(dos_extended_open("NODIR\\NEW.TXT", read_write_access, 0, 0x11, &taken),
              failed(dos_path_not_found));
    EXPECT_FALSE(fs::exists(root / "NEW.TXT"));

    // The file words' mode: access | 0x2090 (critical errors as codes, not
    // inherited, deny all).
    DosResult created = dos_extended_open("new.txt", 0x2090 | write_only_access, 0, 0x11, &taken);
    ASSERT_FALSE(created.carry);
    EXPECT_EQ(taken, 2);
    EXPECT_TRUE(fs::exists(root / "NEW.TXT"));
    // The creating handle is still open with deny all, part of 0x2090, so even a read is refused
    // until it is closed.
    EXPECT_EQ(dos_extended_open("NEW.TXT", 0x2090, 0, 0x01, &taken), failed(dos_access_denied));
    dos_close(uint16_t(created.value));

    // Opening an existing file neither truncates it nor moves past its start.
    DosResult opened = dos_extended_open("ten.bin", 0x2090 | read_write_access, 0, 0x11, &taken);
    ASSERT_FALSE(opened.carry);
    EXPECT_EQ(taken, 1);
    // Three bytes written at the start replace "012" and leave the other seven, so the file was
    // neither emptied nor opened at its end.
    EXPECT_EQ(dos_write(uint16_t(opened.value), "abc", 3), (DosResult{false, 3}));
    dos_close(uint16_t(opened.value));
    EXPECT_EQ(content("TEN.BIN"), "abc3456789");

    DosResult replaced = dos_extended_open("TEN.BIN", read_write_access, 0, 0x12, &taken);
    ASSERT_FALSE(replaced.carry);
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(fs::file_size(root / "TEN.BIN"), 0u);
    dos_close(uint16_t(replaced.value));

    // 0x10 only creates, so an existing file is an error. The two calls after it fail on their
    // arguments: 3 is no action for an existing file, and 7 is no access code.
    EXPECT_EQ(dos_extended_open("TEN.BIN", read_write_access, 0, 0x10, &taken), failed(dos_file_exists));
    EXPECT_EQ(dos_extended_open("TEN.BIN", read_write_access, 0, 0x03, &taken), failed(dos_invalid_function));
    EXPECT_EQ(dos_extended_open("TEN.BIN", 0x07, 0, 0x01, &taken), failed(dos_invalid_access_code));
}

// Any open handle blocks the delete, even one that only reads, and even when the two calls spell
// the name differently.
TEST_F(DosFilesTest, DeleteRemovesTheNameOnlyWhenClosed) {
    uint16_t h = open_ok("ten.bin", read_only_access);
    EXPECT_EQ(dos_delete("TEN.BIN"), failed(dos_access_denied));
    dos_close(h);
    EXPECT_EQ(dos_delete("ten.bin"), (DosResult{false, 0}));
    EXPECT_FALSE(fs::exists(root / "TEN.BIN"));
}

TEST_F(DosFilesTest, LinksOutOfTheDriveAreRefused) {
    char pattern[] = "/tmp/kalvo-files-outside-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path outside = fs::canonical(pattern);
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_symlink(outside / "secret.txt", root / "OUT.LNK");
    // The target doesn't exist, so a create that followed this link would make a new file outside
    // the drive. The host's view is checked below, as the error code alone wouldn't show that.
    fs::create_symlink(outside / "absent.txt", root / "NEWOUT.LNK");
    fs::create_symlink(outside, root / "OUTDIR");
    fs::create_symlink("TEN.BIN", root / "IN.LNK");

    EXPECT_EQ(dos_open("out.lnk", read_only_access), failed(dos_access_denied));
    EXPECT_EQ(dos_create("out.lnk", 0), failed(dos_access_denied));
    EXPECT_EQ(dos_create("newout.lnk", 0), failed(dos_access_denied));
    EXPECT_EQ(dos_create("outdir\\new.txt", 0), failed(dos_access_denied));
    EXPECT_EQ(dos_get_attributes("outdir\\secret.txt"), failed(dos_access_denied));
    EXPECT_FALSE(fs::exists(outside / "absent.txt"));
    EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));

    uint16_t h = open_ok("in.lnk", read_only_access);  // a link inside the drive is followed
    EXPECT_EQ(read_all(h, 3), "012");
    dos_close(h);
    // Deleting a link removes the link: the one inside leaves its target, the
    // one pointing out never touches the outside.
    EXPECT_EQ(dos_delete("in.lnk"), (DosResult{false, 0}));
    EXPECT_EQ(dos_delete("out.lnk"), (DosResult{false, 0}));
    EXPECT_TRUE(fs::exists(root / "TEN.BIN"));
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
    // This directory lies beside the root and not under it, so TearDown doesn't remove it.
    fs::remove_all(outside);
}

// The precise clock: time() may read a coarse clock that lags behind it.
time_t realtime_now() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
}

// The clock can't be held still, so the DOS calls are made between two host readings and must lie
// between them. The date may match either reading, because midnight can pass in between.
TEST(DosDateTime, HostLocalTime) {
    time_t before = realtime_now();
    DosDate date = dos_get_date();
    DosTime clock = dos_get_time();
    time_t after = realtime_now();
    struct tm b, a;
    localtime_r(&before, &b);
    localtime_r(&after, &a);
    auto matches_date = [&](const tm& t) {
        // struct tm counts years from 1900 and months from 0, while DOS gives the full year and
        // months from 1. The weekday counts from Sunday as 0 in both.
        return date.year == t.tm_year + 1900 && date.month == t.tm_mon + 1 && date.day == t.tm_mday &&
               date.weekday == t.tm_wday;
    };
    EXPECT_TRUE(matches_date(b) || matches_date(a));
    int seconds = clock.hours * 3600 + clock.minutes * 60 + clock.seconds;
    int from = b.tm_hour * 3600 + b.tm_min * 60 + b.tm_sec, to = a.tm_hour * 3600 + a.tm_min * 60 + a.tm_sec;
    EXPECT_TRUE((seconds >= from && seconds <= to) || to < from);  // to < from: midnight passed
    EXPECT_LT(clock.hundredths, 100);
}

// The dispatcher, with names and buffers in low memory as DOS has them.
class DosInt21Test : public DosFilesTest {
protected:
    // Segments count in units of 16 bytes, so these two start at 0x20000 and 0x21000, 4096 bytes
    // apart. Offsets below 0x1000 keep names and buffers from overlapping.
    static constexpr uint16_t name_segment = 0x2000, buffer_segment = 0x2100;
    // The linear address is used directly as a host pointer, so memory must be mapped there before
    // a test writes through it.
    char* low(uint16_t segment, uint16_t offset = 0) {
        return reinterpret_cast<char*>(uintptr_t(linear(segment, offset)));
    }
    // Runs one int 21h call and returns the registers as the call left them. Carry is set
    // beforehand, so a service that forgets to clear it looks like a failure. The upper half of
    // EAX is checked on each call, since DOS functions answer in AX only.
    RegImage call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0, uint16_t si = 0) {
        RegImage r;
        r.eax = 0xABCD0000u | ax;  // the high halves must survive
        r.ebx = bx;
        r.ecx = cx;
        r.edx = dx;
        r.esi = si;
        r.ds = ds;
        r.flags = RegImage::carry_flag;  // a success must clear it
        dos_int21(r);
        EXPECT_EQ(r.eax >> 16, 0xABCDu);
        return r;
    }
    // strcpy also writes the closing zero that ends a DOS file name. The caller passes the same
    // offset in DX or SI.
    void name(const char* text, uint16_t offset = 0) { strcpy(low(name_segment, offset), text); }
};

TEST_F(DosInt21Test, FileFunctionsInDosRegisters) {
    // The offset isn't 0, so a dispatcher that took DS alone and left out DX would miss the name.
    name("KALVO\\out.txt", 0x10);
    RegImage r = call(0x3C00, 0, 0, 0x10, name_segment);  // create, CX = attributes 0
    ASSERT_FALSE(r.carry());
    uint16_t h = r.ax();
    EXPECT_GE(h, first_handle);

    strcpy(low(buffer_segment, 0x20), "abcdefgh");
    r = call(0x4000, h, 8, 0x20, buffer_segment);  // write CX bytes from DS:DX
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax(), 8);

    r = call(0x4200, h, 0, 2, 0);  // seek from the start to CX:DX = 2
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.dx(), 0);
    EXPECT_EQ(r.ax(), 2);
    // 0xFFFF:0xFFFD is the 32-bit value -3. From the end of the 8-byte file that gives 5, returned
    // with its high half in DX and its low half in AX.
    r = call(0x4202, h, 0xFFFF, 0xFFFD);  // from the end by CX:DX = -3
    EXPECT_FALSE(r.carry());
    EXPECT_EQ((uint32_t(r.dx()) << 16) | r.ax(), 5u);

    // The cleared bytes end the text for the string comparison, as the read adds no zero. The
    // written text lies at offset 0x20, so it can't be mistaken for what was read.
    memset(low(buffer_segment), 0, 16);
    // From position 5 only 3 of the 10 bytes asked for are left, "fgh". A short count is a
    // success, not an error.
    r = call(0x3F00, h, 10, 0, buffer_segment);  // read: a short count
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax(), 3);
    EXPECT_STREQ(low(buffer_segment), "fgh");

    r = call(0x3E00, h);
    EXPECT_FALSE(r.carry());
    r = call(0x3E00, h);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax(), dos_invalid_handle);

    r = call(0x4300, 0, 0, 0x10, name_segment);  // attributes into CX
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.cx(), dos_attribute_archive);

    r = call(0x3D00 | deny_all | read_only_access, 0, 0, 0x10, name_segment);  // open, AL = mode
    ASSERT_FALSE(r.carry());
    h = r.ax();
    // Compatibility mode gives way to the deny-all handle as well. That handle is closed next,
    // because the delete below would be refused while it is open.
    r = call(0x3D00 | read_only_access, 0, 0, 0x10, name_segment);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax(), dos_access_denied);
    call(0x3E00, h);

    r = call(0x4100, 0, 0, 0x10, name_segment);  // delete
    EXPECT_FALSE(r.carry());
    EXPECT_FALSE(fs::exists(root / "KALVO" / "OUT.TXT"));
    r = call(0x3D00, 0, 0, 0x10, name_segment);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax(), dos_file_not_found);
}

TEST_F(DosInt21Test, ExtendedOpenTakesTheNameAtDsSi) {
    name("NEW.TXT", 0x40);
    name("wrong name", 0x80);  // DX holds the action, not a name
    // BX is the mode, 0x2090 plus read and write access, DX the action and DS:SI the name. CX
    // returns what was done.
    RegImage r = call(0x6C00, 0x2092, 0, 0x11, name_segment, 0x40);
    ASSERT_FALSE(r.carry());
    EXPECT_EQ(r.cx(), 2);  // created
    call(0x3E00, r.ax());
    r = call(0x6C00, 0x2090, 0, 0x01, name_segment, 0x40);
    ASSERT_FALSE(r.carry());
    EXPECT_EQ(r.cx(), 1);  // opened
    call(0x3E00, r.ax());
    // Only SI differs from the call before, so the error shows that the name really comes from
    // there. Action 0x01 doesn't create, so nothing is left on the drive.
    r = call(0x6C00, 0x2090, 0, 0x01, name_segment, 0x80);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax(), dos_file_not_found);
}

// The date is compared field by field with the direct call. The time moves on between two calls,
// so only the ranges are checked: hours in CH, minutes in CL, seconds in DH and hundredths in DL.
TEST_F(DosInt21Test, DateAndTimeRegisters) {
    RegImage r = call(0x2A00);
    DosDate date = dos_get_date();
    EXPECT_EQ(r.cx(), date.year);
    EXPECT_EQ(r.dh(), date.month);
    EXPECT_EQ(r.dl(), date.day);
    EXPECT_EQ(r.al(), date.weekday);
    r = call(0x2C00);
    EXPECT_LT(r.ch(), 24);
    EXPECT_LT(r.cl(), 60);
    EXPECT_LT(r.dh(), 60);
    EXPECT_LT(r.dl(), 100);
}

TEST_F(DosInt21Test, UnknownFunctionsAreInvalid) {
    // 0x4301 and 0x6C01 differ from calls that work only in AL, so the dispatcher has to check the
    // subfunction and not AH alone.
    for (uint16_t ax : {uint16_t(0x4301), uint16_t(0x6C01), uint16_t(0x3900), uint16_t(0x0000), uint16_t(0xFF00)}) {
        SCOPED_TRACE(ax);
        RegImage r = call(ax);
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax(), dos_invalid_function);
    }
}

}  // namespace
