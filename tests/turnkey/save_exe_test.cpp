// save.exe's output file: a name that cannot be written gives -1 and
// leaves the drive as it was; a name that can takes the new executable
// whole, replacing what was there, with its execute bits.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/saved_application.h"

namespace {

using kalvo::testing::fresh_drive;
using kalvo::testing::read_file;
using kalvo::testing::run_program;

std::set<std::string> entries_of(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    if (d) closedir(d);
    return names;
}

struct Target {
    const char* name;    // the argument given to save.exe
    bool written;        // else -1
    const char* why;
};
const Target targets[] = {
    {"NODIR\\APP.EXE", false, "a directory that is not there"},
    {"KALVO", false, "a directory"},
    {"RO.EXE", false, "a read-only file"},
    {"OPEN.EXE", false, "a file open through a handle"},
    {"C:\\KALVO\\", false, "no file name"},
    {"LINK.EXE", false, "a link to a file outside the drive"},
    {"OLD.EXE", true, "an existing file, replaced"},
    {"new.exe", true, "a new file"},
    {"..\\..\\UP.EXE", true, "a name that climbs above the root, which stays at the root"},
};

// Where a written target's file is found.
std::string written_path(const std::string& drive, const std::string& name) {
    if (name == "new.exe") return drive + "/NEW.EXE";
    if (name.find("UP.EXE") != std::string::npos) return drive + "/UP.EXE";
    return drive + "/" + name;
}

TEST(SaveExe, WritesWholeOrLeavesTheDriveAsItWas) {
    std::string drive = fresh_drive();
    std::ofstream(drive + "/RO.EXE") << "old";
    chmod((drive + "/RO.EXE").c_str(), 0444);
    std::ofstream(drive + "/OLD.EXE") << "old";
    std::ofstream(drive + "/OPEN.EXE") << "old";
    std::string outside = fresh_drive() + "/OUTSIDE.EXE";
    std::ofstream(outside) << "old";
    ASSERT_EQ(symlink(outside.c_str(), (drive + "/LINK.EXE").c_str()), 0);
    std::vector<std::string> args;
    std::string source = ": main 7 . ;\n";
    for (const Target& t : targets) args.push_back(t.name);
    // OPEN.EXE stays open (read-only) while the session saves.
    source += "3 cmdargs$ R/O Open-File drop\n";
    for (size_t i = 0; i < args.size(); ++i) source += "cr " + std::to_string(i) + " cmdargs$ save.exe .\n";
    auto before = entries_of(drive);
    mode_t mask = umask(0);  // the session inherits it
    umask(mask);
    auto session = run_program(KALVO_BIN, args, {"KALVO_DRIVE=" + drive, "KALVO_STREAM=quiet"}, source);
    std::vector<std::string> results;
    for (size_t at = 0; (at = session.output.find('\n', at)) != std::string::npos; ++at) {
        size_t end = session.output.find('\n', at + 1);
        results.push_back(session.output.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    }
    ASSERT_EQ(results.size(), std::size(targets)) << session.output;
    for (size_t i = 0; i < std::size(targets); ++i) {
        const Target& t = targets[i];
        if (!t.written) {
            EXPECT_EQ(results[i], "-1") << t.why;
            continue;
        }
        std::string path = written_path(drive, t.name);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << t.why;
        EXPECT_EQ(results[i], std::to_string(st.st_size)) << t.why;
        EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask) << t.why;  // what the mask leaves of rwxrwxrwx
        EXPECT_EQ(run_program(path, {}, {"KALVO_DRIVE="}).output, "7") << t.why;
    }
    EXPECT_EQ(read_file(drive + "/RO.EXE"), "old");
    EXPECT_EQ(read_file(drive + "/OPEN.EXE"), "old");
    EXPECT_EQ(read_file(outside), "old");
    // Nothing else: no half-written file under any name.
    auto after = entries_of(drive);
    before.insert("NEW.EXE");
    before.insert("UP.EXE");
    EXPECT_EQ(after, before);
}

}  // namespace

namespace {

// A write that fails on the way (here the host's file size limit stands for
// a full disk) gives -1, and neither the name nor a part of the file is
// left.
TEST(SaveExe, AFailedWriteLeavesNothingBehind) {
    std::string drive = fresh_drive();
    std::ofstream(drive + "/OLD.EXE") << "old";
    auto before = entries_of(drive);
    // 1 MB: well below the executable's size.
    const char* limited = "trap '' XFSZ; ulimit -f 1024; exec \"$0\" \"$@\"";
    auto session = run_program("/bin/sh", {"-c", limited, KALVO_BIN, "APP.EXE", "OLD.EXE"},
                               {"KALVO_DRIVE=" + drive, "KALVO_STREAM=quiet"},
                               ": main ;\ncr 0 cmdargs$ save.exe .\ncr 1 cmdargs$ save.exe .\n");
    EXPECT_EQ(session.output, "\n-1\n-1") << session.errors;
    EXPECT_EQ(entries_of(drive), before);
    EXPECT_EQ(read_file(drive + "/OLD.EXE"), "old");
}

}  // namespace
