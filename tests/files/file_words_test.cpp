// The file words over a drive of their own: what they write is read back,
// seeks from each origin, sizes, the open modes that create and those that
// do not truncate, deletion and existence, the end-of-file flags, transfers
// larger than the transfer buffer, and every failure as -1 with DOS's code.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <functional>

#include "tests/support/file_fixture.h"

namespace {

using namespace kalvo;
using kalvo::testing::FileFixture;
using kalvo::testing::file_data;
using kalvo::testing::Stack;

// Adds no members. The name gives these tests their own suite, and the inputs in the failure table
// take the fixture by this type to reach its drive, names and handles.
class FileWords : public FileFixture {};

constexpr int32_t ro = file_mode_read_only, wo = file_mode_write_only, rw = file_mode_read_write;

TEST_F(FileWords, TheConstantsAreTheModesAndMethods) {
    // The numbers are spelled out, so a renumbering of the named constants, which the other tests
    // use, would show here.
    const std::pair<const char*, int32_t> constants[] = {
        {"R/O", 0}, {"W/O", 1}, {"R/W", 2}, {"SeekSet", 0}, {"SeekCur", 1}, {"SeekEnd", 2}};
    for (const auto& [word, value] : constants) EXPECT_EQ(run(word, {}), Stack{value}) << word;
}

TEST_F(FileWords, WhatIsWrittenIsReadBack) {
    int32_t h = open("NEW.TXT", wo);
    // Open-File does not report success as 0 the way the other words do: 2 stands for created and
    // 1 for opened, so callers must tell failure by the -1 result.
    EXPECT_EQ(status(), 2) << "a new file is created";
    EXPECT_EQ(run("FileIOStatus", {}), Stack{2});
    EXPECT_EQ(write(h, "hello world"), 11);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(run("Close-File", {h}), Stack{});
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(content("NEW.TXT"), "hello world");

    // The lower-case name finds the file created as NEW.TXT, since names are folded to upper case.
    h = open("new.txt", ro);
    EXPECT_EQ(status(), 1) << "an existing file is opened";
    file_data.set("", 100);
    EXPECT_EQ(result("Read-File", {h, file_data.address(), 100}), 11);
    EXPECT_EQ(std::string(file_data.body, 11), "hello world");
    // Reaching the end is no failure: the count is 0, not -1, and the status stays 0.
    EXPECT_EQ(result("Read-File", {h, file_data.address(), 100}), 0) << "at the end";
    EXPECT_EQ(status(), 0);
}

TEST_F(FileWords, EmitFileWritesTheLowByte) {
    int32_t h = open("E.TXT", wo);
    // Only the low byte of the cell goes out: 0x141 & 0xFF is 0x41, 'A'. The result is the count
    // of bytes written, not the character.
    EXPECT_EQ(result("Emit-File", {h, 0x141}), 1);
    EXPECT_EQ(result("Emit-File", {h, '\n'}), 1);
    // The handle is still open here, so the byte must be in the file when the word returns, not
    // held back until the close.
    EXPECT_EQ(content("E.TXT"), "A\n");
}

TEST_F(FileWords, RepositionFileFromEachOrigin) {
    put("TEN.BIN", "0123456789");
    int32_t h = open("TEN.BIN", ro);
    // The rows depend on their order, because each read moves on by one. Reading at 3 leaves 4,
    // and 4 + 2 is 6; the read there leaves 7. From the end, 10 - 1 is 9; its read leaves 10, and
    // 10 - 9 is 1. The last row stands at the end, where nothing is left to read.
    struct Move {
        int32_t method, offset, position;
        char next;  // the byte read there (which moves on by one)
    } moves[] = {
        {seek_from_start, 3, 3, '3'},
        {seek_from_current, 2, 6, '6'},
        {seek_from_end, -1, 9, '9'},
        {seek_from_current, -9, 1, '1'},
        {seek_from_end, 0, 10, 0},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::to_string(m.method) + " " + std::to_string(m.offset));
        EXPECT_EQ(result("Reposition-File", {h, m.method, m.offset}), m.position);
        EXPECT_EQ(status(), 0);
        EXPECT_EQ(result("File-Position", {h}), m.position);
        // The last row needs this reset: its read transfers nothing, so body[0] must be 0
        // beforehand or the '1' of the row before would still be there.
        file_data.set("", 4);
        EXPECT_EQ(result("Read-File", {h, file_data.address(), 1}), m.next ? 1 : 0);
        EXPECT_EQ(file_data.body[0], m.next);
    }
}

TEST_F(FileWords, FileSizeLeavesThePosition) {
    put("TEN.BIN", "0123456789");
    int32_t h = open("TEN.BIN", ro);
    // A position that is neither the start nor the end shows that measuring the size puts the old
    // position back, and does not merely rewind.
    EXPECT_EQ(result("Reposition-File", {h, seek_from_start, 4}), 4);
    EXPECT_EQ(result("File-Size", {h}), 10);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(result("File-Position", {h}), 4);
}

// W/O and R/W open an existing file at its start and keep its bytes.
TEST_F(FileWords, OpeningAnExistingFileForWritingDoesNotTruncateIt) {
    for (int32_t mode : {wo, rw}) {
        // Written afresh for each mode, as the pass before left "abc3456789" behind.
        put("TEN.BIN", "0123456789");
        int32_t h = open("TEN.BIN", mode);
        EXPECT_EQ(status(), 1) << mode;
        EXPECT_EQ(result("File-Position", {h}), 0);
        EXPECT_EQ(write(h, "abc"), 3);
        EXPECT_EQ(result("File-Size", {h}), 10) << mode;
        // The close is needed before the next pass: a file that a handle still holds is refused
        // with code 5 when it is opened again.
        run("Close-File", {h});
        EXPECT_EQ(content("TEN.BIN"), "abc3456789") << mode;
    }
}

TEST_F(FileWords, AWriteOfNoBytesCutsTheFileAtThePosition) {
    put("TEN.BIN", "0123456789");
    int32_t h = open("TEN.BIN", rw);
    EXPECT_EQ(result("Reposition-File", {h, seek_from_start, 4}), 4);
    // A DOS write with a count of 0 sets the end of the file at the current position, so 4 of the
    // 10 bytes stay. Write-File passes this on to its caller; Write-Line has to skip its empty
    // parts to avoid it.
    EXPECT_EQ(result("Write-File", {h, file_data.address(), 0}), 0);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(result("File-Size", {h}), 4);
    EXPECT_EQ(content("TEN.BIN"), "0123");
}

TEST_F(FileWords, DeleteFile) {
    put("GONE.TXT", "x");
    // Delete-File leaves nothing on the stack, so the status is the only sign of whether it
    // worked.
    EXPECT_EQ(run("Delete-File", {name("gone.txt")}), Stack{});
    EXPECT_EQ(status(), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "GONE.TXT"));
    run("Delete-File", {name("GONE.TXT")});
    EXPECT_EQ(status(), 2);
}

TEST_F(FileWords, FileExistGivesOneZeroOrMinusOne) {
    put("TEN.BIN", "0123456789");
    std::filesystem::create_directory(root / "SUB");
    // The target exists on the host but lies outside the drive, so the answer is -1 with code 5,
    // neither "there" nor "not there".
    std::filesystem::create_symlink("/etc/passwd", root / "OUT.LNK");
    // A flag of 0 still comes with a status: 2 when only the file is missing, 3 when its directory
    // is. A directory counts as existing.
    struct Case {
        const char* name;
        int32_t flag;
        int32_t status;
    } cases[] = {
        {"TEN.BIN", 1, 0},  {"\\ten.bin", 1, 0},        {"C:SUB", 1, 0},
        {"NONE.TXT", 0, 2}, {"NODIR\\NONE.TXT", 0, 3}, {"OUT.LNK", -1, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(result("?FileExist", {name(c.name)}), c.flag) << c.name;
        EXPECT_EQ(status(), c.status) << c.name;
    }
}

TEST_F(FileWords, TheEndOfFileFlagFollowsReadLineOpenAndClose) {
    put("ONE.TXT", "x");
    set_line_separator("\r\n");
    // The single byte has no separator after it. The first Read-Line runs into the end but still
    // gives a line of 1, so the flag stays 0; only the second, which gets no byte, sets it to 255.
    int32_t h = open("ONE.TXT", ro);
    kalvo::testing::StaticString& line = kalvo::testing::file_line;
    line.set("", 80);
    EXPECT_EQ(run("?eof", {h}), Stack{0});
    EXPECT_EQ(result("Read-Line", {h, line.address(), 80}), 1);
    EXPECT_EQ(run("?eof", {h}), Stack{0}) << "a byte was read";
    EXPECT_EQ(result("Read-Line", {h, line.address(), 80}), 0);
    EXPECT_EQ(run("?eof", {h}), Stack{255});
    // Closing clears the flag, so a later file that gets the same handle number does not start out
    // at its end.
    run("Close-File", {h});
    EXPECT_EQ(run("?eof", {h}), Stack{0});
    h = open("ONE.TXT", ro);
    EXPECT_EQ(run("?eof", {h}), Stack{0});
    // ?eof leaves the status alone, and a handle beyond the table has no flag.
    run("Close-File", {99});
    // 0x10000 + h has the open handle h in its low 16 bits; the whole cell must be checked before
    // it is used as an index.
    for (int32_t beyond : {-1, 256, 0x10000 + h}) EXPECT_EQ(run("?eof", {beyond}), Stack{0}) << beyond;
    // This 6 comes from closing handle 99 and has survived the three calls of ?eof since.
    EXPECT_EQ(status(), 6);
}

// 100000 bytes in one call: three chunks of 32768 through the transfer
// buffer, then the rest; the buffer holds the last chunk afterwards.
alignas(4) char pattern[100000];
alignas(4) char copy[100000];

TEST_F(FileWords, TransfersLargerThanTheTransferBufferGoInChunks) {
    // i * 7 alone repeats every 256 bytes, and 32768 is a multiple of 256, so all chunks would
    // look alike. i / 251 grows by 130 or 131 from one chunk to the next, so a chunk that is
    // repeated or swapped changes the bytes.
    for (size_t i = 0; i < sizeof pattern; ++i) pattern[i] = char(i * 7 + i / 251);
    int32_t h = open("BIG.BIN", rw);
    // The words take addresses as 32-bit cells, so the buffers must lie where the cast loses
    // nothing; they are static arrays, not locals.
    auto address = [](char* p) { return int32_t(uintptr_t(p)); };
    EXPECT_EQ(result("Write-File", {h, address(pattern), 100000}), 100000);
    EXPECT_EQ(result("File-Size", {h}), 100000);
    EXPECT_EQ(content("BIG.BIN"), std::string(pattern, sizeof pattern));
    EXPECT_EQ(result("Reposition-File", {h, seek_from_start, 0}), 0);
    // The write left its own last chunk in the transfer buffer, the very bytes compared below.
    // Without clearing them, that comparison would pass even if the read never used the buffer.
    std::memset(reinterpret_cast<char*>(uintptr_t(sys.DosBuffer)), 0, 32768);
    EXPECT_EQ(result("Read-File", {h, address(copy), 100000}), 100000);
    EXPECT_EQ(std::memcmp(copy, pattern, sizeof pattern), 0);
    // Only the first 100000 - 98304 = 1696 bytes belong to the last chunk, so no more than these
    // are compared.
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(uintptr_t(sys.DosBuffer)), pattern + 3 * 32768, 100000 - 3 * 32768), 0);
    EXPECT_EQ(result("Read-File", {h, address(copy), 100000}), 0);
    // A shorter file gives what it holds.
    put("PART.BIN", std::string(pattern, 70000));
    // 70000 is two full chunks and 4464 bytes: the read must stop at the short chunk and return
    // the sum, with no error for the 30000 bytes that were not there.
    int32_t part = open("PART.BIN", ro);
    EXPECT_EQ(result("Read-File", {part, address(copy), 100000}), 70000);
    EXPECT_EQ(status(), 0);
}

// Each failure: -1 (or no result) and DOS's code; nothing raises.
struct Failure {
    const char* what;
    const char* word;
    // A function rather than a ready stack, because the input may need files and open handles that
    // can exist only after the drive has been set up for its row.
    std::function<Stack(FileWords&)> input;
    // Empty for Close-File and Delete-File, which report through the status alone; -1 for the
    // others.
    Stack out;
    int32_t status;
};

// Leaves the file open on purpose: rows that test a bad mode, method or offset need a valid
// handle, or they would fail with 6 first.
int32_t open_ten(FileWords& f, int32_t mode) {
    f.put("TEN.BIN", "0123456789");
    return f.open("TEN.BIN", mode);
}

TEST_F(FileWords, EveryFailureIsMinusOneWithTheDosCode) {
    // Two rows hold values that would be valid if cut short: method 0x100 has the low byte 0, a
    // seek from the start, and 0x10000 plus a handle has an open handle in its low 16 bits. Both
    // must fail on the full cell.
    const Failure failures[] = {
        {"open a missing file R/O", "Open-File", [](FileWords& f) { return Stack{f.name("NONE.TXT"), ro}; }, {-1}, 2},
        {"create in a missing directory", "Open-File",
         [](FileWords& f) { return Stack{f.name("NODIR\\NEW.TXT"), wo}; }, {-1}, 3},
        {"open with access 3", "Open-File",
         [](FileWords& f) { f.put("TEN.BIN", "x"); return Stack{f.name("TEN.BIN"), 3}; }, {-1}, 12},
        {"open a read-only file for writing", "Open-File",
         [](FileWords& f) {
             f.put("RO.TXT", "x");
             // The superuser passes the host's permission check on such a file, so in a run as
             // root the refusal has to come from the program itself.
             chmod((f.root / "RO.TXT").c_str(), 0444);
             return Stack{f.name("RO.TXT"), wo};
         },
         {-1}, 5},
        {"open a file already open", "Open-File",
         [](FileWords& f) { open_ten(f, ro); return Stack{f.name("TEN.BIN"), ro}; }, {-1}, 5},
        {"open a link out of the drive", "Open-File",
         [](FileWords& f) {
             std::filesystem::create_symlink("/etc/passwd", f.root / "OUT.LNK");
             return Stack{f.name("OUT.LNK"), ro};
         },
         {-1}, 5},
        {"open a directory", "Open-File",
         [](FileWords& f) { std::filesystem::create_directory(f.root / "SUB"); return Stack{f.name("SUB"), ro}; },
         {-1}, 5},
        {"a name longer than the scratch string", "Open-File",
         [](FileWords& f) { return Stack{f.name(std::string(300, 'N')), wo}; }, {-1}, 3},
        {"close a handle not open", "Close-File", [](FileWords&) { return Stack{12}; }, {}, 6},
        {"close -1", "Close-File", [](FileWords&) { return Stack{-1}; }, {}, 6},
        {"close a standard device", "Close-File", [](FileWords&) { return Stack{1}; }, {}, 6},
        {"read a handle not open", "Read-File", [](FileWords&) { return Stack{12, file_data.address(), 4}; }, {-1}, 6},
        {"read a W/O handle", "Read-File",
         [](FileWords& f) { return Stack{open_ten(f, wo), file_data.address(), 4}; }, {-1}, 5},
        {"write a handle not open", "Write-File", [](FileWords&) { return Stack{12, file_data.address(), 4}; }, {-1}, 6},
        {"write an R/O handle", "Write-File",
         [](FileWords& f) { return Stack{open_ten(f, ro), file_data.address(), 4}; }, {-1}, 5},
        {"emit into a handle not open", "Emit-File", [](FileWords&) { return Stack{12, 'x'}; }, {-1}, 6},
        {"seek a handle not open", "Reposition-File", [](FileWords&) { return Stack{12, 0, 0}; }, {-1}, 6},
        {"seek with method 3", "Reposition-File", [](FileWords& f) { return Stack{open_ten(f, ro), 3, 0}; }, {-1}, 1},
        {"seek with a method beyond a byte", "Reposition-File",
         [](FileWords& f) { return Stack{open_ten(f, ro), 0x100, 0}; }, {-1}, 1},
        {"seek before the start", "Reposition-File",
         [](FileWords& f) { return Stack{open_ten(f, ro), seek_from_start, -1}; }, {-1}, 25},
        {"position of a handle not open", "File-Position", [](FileWords&) { return Stack{12}; }, {-1}, 6},
        {"size of a handle not open", "File-Size", [](FileWords&) { return Stack{12}; }, {-1}, 6},
        {"a handle beyond 16 bits", "File-Size", [](FileWords& f) { return Stack{0x10000 + open_ten(f, ro)}; }, {-1}, 6},
        {"delete a missing file", "Delete-File", [](FileWords& f) { return Stack{f.name("NONE.TXT")}; }, {}, 2},
        {"delete an open file", "Delete-File",
         [](FileWords& f) { open_ten(f, ro); return Stack{f.name("TEN.BIN")}; }, {}, 5},
        {"delete a directory", "Delete-File",
         [](FileWords& f) { std::filesystem::create_directory(f.root / "SUB"); return Stack{f.name("SUB")}; }, {}, 5},
    };
    for (const Failure& c : failures) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh drive with no handles left open; otherwise the TEN.BIN held by an
        // earlier row would be refused with 5. Tearing down first keeps the calls paired with the
        // framework's own SetUp before the test and TearDown after it.
        TearDown();
        SetUp();
        Stack input = c.input(*this);
        // Building the input may itself open a file and leave 1 in the status, so it is cleared
        // after that and just before the word under test.
        FileIOStatus = 0;
        EXPECT_EQ(run(c.word, input), c.out);
        EXPECT_EQ(status(), c.status);
    }
}

TEST_F(FileWords, AHandleBeyond16BitsDoesNotReachTheHandleOfItsLowBits) {
    int32_t h = open("KEEP.TXT", wo);
    // Cut to 16 bits this would be h itself; KEEP.TXT would be closed and the write below would
    // fail with 6.
    run("Close-File", {0x10000 + h});
    EXPECT_EQ(status(), 6);
    EXPECT_EQ(write(h, "still open"), 10);
    EXPECT_EQ(content("KEEP.TXT"), "still open");
}

TEST_F(FileWords, TooManyOpenFiles) {
    // DOS's 20 handles less the 5 standard devices and the help file's.
    for (int i = 0; i < 14; ++i) open("F" + std::to_string(i), wo);
    // The name is new and the mode creates, so only the full handle table can refuse it; code 4
    // says so.
    EXPECT_EQ(result("Open-File", {name("ONEMORE"), wo}), -1);
    EXPECT_EQ(status(), 4);
}

// Nothing a name does reaches a host file outside the drive: ".." stays at
// the root, and a link out is refused.
TEST_F(FileWords, NamesStayInsideTheDrive) {
    // Named as DOS creates names, in upper case, and unique as the root is.
    std::string outside_name = root.filename().string() + "-OUT.TXT";
    // The file is later looked up on the host by its exact name, so the case must match what the
    // drive creates.
    for (char& c : outside_name) c = char(std::toupper(c));
    std::filesystem::path outside = root.parent_path() / outside_name;
    // This file has the name that is opened through ".." below. If ".." led out of the root, the
    // open would find it and give status 1 instead of 2.
    std::ofstream(outside) << "keep";
    std::string up = "..\\" + outside_name;
    int32_t h = result("Open-File", {name(up), wo});
    ASSERT_GE(h, 0);
    EXPECT_EQ(status(), 2) << "created inside the drive";
    EXPECT_EQ(write(h, "x"), 1);
    run("Close-File", {h});
    EXPECT_EQ(content(outside_name), "x");
    run("Delete-File", {name(up)});
    EXPECT_EQ(status(), 0);
    std::filesystem::create_symlink(outside, root / "LINK.TXT");
    EXPECT_EQ(result("Open-File", {name("LINK.TXT"), rw}), -1);
    EXPECT_EQ(status(), 5);
    // Deleting acts on the link itself, which lies in the drive, so it is allowed although opening
    // through the link is not.
    run("Delete-File", {name("LINK.TXT")});
    EXPECT_EQ(status(), 0) << "the link goes, not its target";
    std::ifstream in(outside);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    // It lies beside the root, not in it, so it has to be removed separately.
    std::filesystem::remove(outside);
}

// The disk fills up (the host's file-size limit stands for it): writes give
// the bytes that fit, and no error.
TEST_F(FileWords, AFullDiskGivesTheCountThatFit) {
    // The limit and the signal setting apply to a whole process and the hard limit may not be
    // raised again, so they are set in a child.
    auto child = kalvo::testing::run_in_child([&] {
        // By default this signal ends a process that writes past the limit; ignored, the host's
        // write returns an error instead, which the words must turn into a short count.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {50, 50};
        setrlimit(RLIMIT_FSIZE, &limit);
        int32_t h = open("FULL.TXT", wo);
        int32_t written = write(h, std::string(100, 'x'));
        int32_t written_status = status();
        // With 50 of the 100 bytes written the file is at its limit, so not one more fits: the
        // result is 0 with status 0, not -1.
        int32_t emitted = result("Emit-File", {h, 'y'});
        _exit(written == 50 && written_status == 0 && emitted == 0 && status() == 0 ? 0 : 1);
    });
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_EQ(content("FULL.TXT"), std::string(50, 'x'));
}

// The drive mounted read-only (in a mount namespace of the child's own,
// where the host allows one): every change is refused, reading still works.
TEST_F(FileWords, AReadOnlyDriveRefusesEveryChange) {
    put("TEN.BIN", "0123456789");
    auto child = kalvo::testing::run_in_child([&] {
        const char* r = root.c_str();
        // The order matters. Making "/" private keeps the following mounts from spreading to the
        // host, the bind turns the root into a mount point of its own, and a separate remount is
        // needed because a plain bind does not take the read-only flag. Exit code 77 tells the
        // parent to skip the test.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(r, r, nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, r, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            _exit(77);
        platform::drive_init(r);  // the root's descriptor, on the read-only mount now
        // One bit for each check: 1 create, 2 open for writing, 4 delete, 8 read. If the open for
        // writing succeeds, its handle holds TEN.BIN, so the R/O open below is refused and bit 8
        // comes along with bit 2.
        int wrong = 0;
        if (result("Open-File", {name("NEW.TXT"), wo}) != -1 || status() != 5) wrong |= 1;
        if (result("Open-File", {name("TEN.BIN"), rw}) != -1 || status() != 5) wrong |= 2;
        run("Delete-File", {name("TEN.BIN")});
        if (status() != 5) wrong |= 4;
        int32_t h = result("Open-File", {name("TEN.BIN"), ro});
        if (h < 0 || result("File-Size", {h}) != 10) wrong |= 8;
        _exit(wrong);
    });
    if (child.status == 77) GTEST_SKIP() << "no mount namespace for a read-only drive here";
    EXPECT_EQ(child.status, 0) << "mask of the wrong answers";
    EXPECT_EQ(content("TEN.BIN"), "0123456789");
}

// Every word lets go of Ctrl-Break when it ends; a break that came during
// the call is raised once the work is done.
TEST_F(FileWords, APendingBreakIsRaisedOnceTheWriteIsDone) {
    int32_t h = open("B.TXT", wo);
    write(h, "abc");
    result("File-Size", {h});
    EXPECT_EQ(sys.BreakCounter, 0u);
    // The pending break ends in an error, so it is raised in a child. The child inherits the open
    // handle at position 3, and "def" lands after "abc".
    auto child = kalvo::testing::run_in_child([&] {
        sys.BreakPending = 0xFF;
        write(h, "def");
    });
    kalvo::testing::expect_error(child, err_ctrl_break);
    // All three bytes are there despite the error: the break waits for the write and does not cut
    // it short.
    EXPECT_EQ(content("B.TXT"), "abcdef");
}

}  // namespace
