// DOS name resolution: case matching, upper-case new names, and names that
// try to leave the drive's root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos_drive.h"

namespace fs = std::filesystem;
using namespace kalvo::platform;

namespace {

// A fresh drive per test: KALVO\KALVO.HLP, MixedCase.Txt and an empty Sub\,
// next to a directory outside the root that links may point at.
class DosDriveTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kalvo-drive-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Canonical, because resolve() compares host paths with the root as text; a link anywhere
        // above the directory would make that comparison fail.
        base = fs::canonical(pattern);
        root = base / "drive";
        // A sibling of the root, so "../outside" seen from the root names it.
        outside = base / "outside";
        fs::create_directories(root / "KALVO");
        fs::create_directories(root / "Sub");
        fs::create_directories(outside);
        write(root / "KALVO" / "KALVO.HLP");
        write(root / "MixedCase.Txt");
        write(outside / "secret.txt");
        drive_init(root.c_str());
    }
    // The drive is global state. drive_init(nullptr) takes it back to the environment's or the
    // built root, so no later test starts on the removed directory.
    void TearDown() override {
        fs::remove_all(base);
        drive_init(nullptr);
    }
    static void write(const fs::path& p) { std::ofstream(p) << "x"; }

    // The host path relative to the root, or "error N".
    std::string resolve(const char* name, FinalLink final_link = FinalLink::follow) {
        // An error is reported before the path is looked at. A path that lacks the root's prefix
        // comes back marked OUTSIDE, which matches no expected value, so an escape fails the test
        // that meets it.
        ResolvedName r = resolve_dos_name(name, final_link);
        if (r.error) return "error " + std::to_string(r.error);
        std::string host = r.host_path;
        std::string prefix = root.string();
        if (host.compare(0, prefix.size(), prefix) != 0) return "OUTSIDE " + host;
        // The + 1 skips the slash after the root: "<root>/KALVO" gives "KALVO", and the root
        // itself gives ".".
        return host.size() == prefix.size() ? "." : host.substr(prefix.size() + 1);
    }
    // Looks at the kind alone and leaves the error out, so a test that cares about both calls
    // resolve() as well.
    EntryKind kind(const char* name, FinalLink final_link = FinalLink::follow) {
        return resolve_dos_name(name, final_link).kind;
    }

    fs::path base, root, outside;
};

TEST_F(DosDriveTest, RootIsCanonical) {
    // The empty last part adds a trailing slash, so both a ".." and a closing slash have to go
    // from the stored root.
    drive_init((base / "drive" / ".." / "drive" / "").c_str());
    EXPECT_EQ(std::string(drive_root()), root.string());
}

TEST_F(DosDriveTest, NamesMatchHostNamesWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* host;
        EntryKind kind;
    } cases[] = {
        {"\\KALVO\\KALVO.HLP", "KALVO/KALVO.HLP", EntryKind::file},
        {"/kalvo/kalvo.hlp", "KALVO/KALVO.HLP", EntryKind::file},
        {"c:\\Kalvo\\Kalvo.Hlp", "KALVO/KALVO.HLP", EntryKind::file},
        {"C:KALVO/KALVO.HLP", "KALVO/KALVO.HLP", EntryKind::file},
        {"kalvo\\\\kalvo.hlp", "KALVO/KALVO.HLP", EntryKind::file},
        {"MIXEDCASE.TXT", "MixedCase.Txt", EntryKind::file},
        {"sub\\..\\mixedcase.txt", "MixedCase.Txt", EntryKind::file},
        {".\\KALVO\\.\\KALVO.HLP", "KALVO/KALVO.HLP", EntryKind::file},
        {"kalvo", "KALVO", EntryKind::directory},
        {"SUB", "Sub", EntryKind::directory},
        {"Sub\\..", ".", EntryKind::directory},
        // New names take upper case; existing directories keep their spelling.
        {"sub\\new.txt", "Sub/NEW.TXT", EntryKind::missing},
        {"\\Kalvo\\Wordslst.txt", "KALVO/WORDSLST.TXT", EntryKind::missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve(c.name), c.host);
        EXPECT_EQ(kind(c.name), c.kind);
    }
}

// The fixture already has MixedCase.Txt, so two entries now match up to case. Each spelling must
// find its own file, whatever order the host lists them in. This needs a host file system that
// tells case apart.
TEST_F(DosDriveTest, ExactSpellingWinsOverAnotherCase) {
    write(root / "mixedcase.txt");
    EXPECT_EQ(resolve("mixedcase.txt"), "mixedcase.txt");
    EXPECT_EQ(resolve("MixedCase.Txt"), "MixedCase.Txt");
}

TEST_F(DosDriveTest, MalformedAndMissingPathsArePathNotFound) {
    const char* names[] = {
        "",                          // no name at all
        "C:",                        // a drive without a name
        "KALVO\\",                   // no last component
        "D:\\KALVO\\KALVO.HLP",      // another drive
        "KAL*O.HLP", "A?", "A|B", "A<B", "A:B",  // characters DOS refuses
        "NODIR\\FILE.TXT",           // a missing directory
        "KALVO\\KALVO.HLP\\X",       // a file used as a directory
        "MIXEDCASE.TXT\\.",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolve(name), "error 3");
    }
    // 255 characters is the longest component accepted, and 256 is refused. The longer name fails
    // as a malformed path, while the 255 A's resolve as a new name, already in upper case, and so
    // come back unchanged.
    std::string too_long(256, 'A');
    EXPECT_EQ(resolve(too_long.c_str()), "error 3");
    std::string longest(255, 'A');
    EXPECT_EQ(resolve(longest.c_str()), longest);
}

// A ".." at the root stays at the root. "..\\..\\etc\\passwd" thus means etc\passwd inside the
// drive, and the first two checks fail only because the drive has no etc directory yet.
TEST_F(DosDriveTest, NamesStayInsideTheRoot) {
    // Without a file of that name inside the root, these find nothing ...
    EXPECT_EQ(resolve("..\\..\\etc\\passwd"), "error 3");
    EXPECT_EQ(resolve("/etc/passwd"), "error 3");
    // ... and with one, they find it.
    fs::create_directories(root / "etc");
    // The content doesn't matter; the file only has to exist so that the same names now end inside
    // the drive.
    write(root / "etc" / "passwd");
    const char* names[] = {"..\\..\\etc\\passwd", "/etc/passwd", "C:\\..\\..\\..\\ETC\\PASSWD",
                           "sub\\..\\..\\etc\\passwd"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolve(name), "etc/passwd");
    }
    // The ".." is absorbed, and x is then a new name in the root, so it takes upper case.
    EXPECT_EQ(resolve("C:\\..\\x"), "X");
    EXPECT_EQ(resolve(".."), ".");
    // The ".." is dropped at the root, so this looks for an outside directory within the drive.
    // There is none, hence error 3 and not the 5 that a link leading out gives.
    std::string outside_name = std::string("..\\outside\\secret.txt");
    EXPECT_EQ(resolve(outside_name.c_str()), "error 3");
}

TEST_F(DosDriveTest, LinksInsideTheRootAreFollowed) {
    fs::create_symlink("KALVO", root / "Rel");
    fs::create_symlink(root / "KALVO" / "KALVO.HLP", root / "Abs.lnk");
    // A relative target counts from the directory that holds the link: Sub/../MixedCase.Txt is the
    // file in the root.
    fs::create_symlink("../MixedCase.Txt", root / "Sub" / "Up.lnk");
    fs::create_symlink("NOWHERE.TXT", root / "Dangling");
    EXPECT_EQ(resolve("rel\\kalvo.hlp"), "KALVO/KALVO.HLP");
    EXPECT_EQ(resolve("REL"), "KALVO");
    EXPECT_EQ(resolve("rel\\..\\MixedCase.Txt"), "MixedCase.Txt");  // ".." of the link's target
    EXPECT_EQ(resolve("abs.lnk"), "KALVO/KALVO.HLP");
    EXPECT_EQ(resolve("sub\\up.lnk"), "MixedCase.Txt");
    // A link to nothing is absent, and not a name to create through.
    EXPECT_EQ(kind("dangling"), EntryKind::unreachable);
    EXPECT_EQ(resolve("dangling\\x"), "error 3");
    // Kept, the link is the entry itself.
    EXPECT_EQ(kind("abs.lnk", FinalLink::keep), EntryKind::link);
    EXPECT_EQ(resolve("abs.lnk", FinalLink::keep), "Abs.lnk");
    // FinalLink::keep concerns the last component only; the link Rel on the way is still followed
    // to KALVO.
    EXPECT_EQ(kind("rel\\kalvo.hlp", FinalLink::keep), EntryKind::file);
}

// Error 5 tells a link that leads out from a path that isn't there, error 3. It holds whether the
// link is the last component or on the way, and whether its target is absolute, relative or
// absent.
TEST_F(DosDriveTest, LinksLeadingOutsideAreAccessDenied) {
    fs::create_symlink(outside, root / "Out");
    fs::create_symlink(outside / "secret.txt", root / "OutFile");
    fs::create_symlink("../outside", root / "RelOut");
    // From Sub the first ".." reaches the root and the second its parent, so the target leaves the
    // drive although the link lies one level down.
    fs::create_symlink("../../outside/secret.txt", root / "Sub" / "Deep");
    fs::create_symlink(outside / "missing.txt", root / "OutMissing");
    fs::create_symlink("/", root / "HostRoot");
    // Two links that name each other never reach an entry; the walk must end and report 5 as well.
    fs::create_symlink("Loop2", root / "Loop1");
    fs::create_symlink("Loop1", root / "Loop2");
    // In the last name the walk is refused at out, before the ".." after it counts. Cancelling
    // "out\\.." as text would wrongly give the root.
    const char* names[] = {"out\\secret.txt", "OUT", "outfile", "RELOUT\\SECRET.TXT", "sub\\deep",
                           "outmissing", "hostroot\\etc\\passwd", "loop1", "kalvo\\..\\out\\.."};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolve(name), "error 5");
    }
    // Deleting works on the link itself, which lies inside the root.
    EXPECT_EQ(resolve("outfile", FinalLink::keep), "OutFile");
}

TEST(DosDriveInit, RootComesFromTheEnvironmentThenTheBuiltDrive) {
    // The value is copied at once, because setenv may invalidate the pointer that getenv returned.
    const char* saved = getenv("KALVO_DRIVE");
    std::string saved_value = saved ? saved : "";
    char pattern[] = "/tmp/kalvo-drive-env-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string env_root = fs::canonical(pattern).string();

    setenv("KALVO_DRIVE", env_root.c_str(), 1);
    drive_init(nullptr);
    EXPECT_EQ(std::string(drive_root()), env_root);

    // An empty variable counts as no variable: the built drive is used, just as after unsetenv.
    setenv("KALVO_DRIVE", "", 1);
    drive_init(nullptr);
    EXPECT_EQ(std::string(drive_root()), fs::canonical(KALVO_BUILD_DRIVE).string());
    unsetenv("KALVO_DRIVE");
    drive_init(nullptr);
    EXPECT_EQ(std::string(drive_root()), fs::canonical(KALVO_BUILD_DRIVE).string());

    // Without a saved value nothing is to be done, since the variable was removed above. The drive
    // is then set up again, so that later tests in this process see the root they would have had.
    if (saved) setenv("KALVO_DRIVE", saved_value.c_str(), 1);
    drive_init(nullptr);
    fs::remove_all(env_root);
}

}  // namespace
