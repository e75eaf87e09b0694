// The drive's walk under a host tree that changes and over a long run: a
// directory swapped again and again with a link to the outside must never let
// a DOS service reach the outside, and no name, however it ends, may leave a
// host descriptor behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dos/dos_files.h"

namespace fs = std::filesystem;
using namespace kalvo::platform;

namespace {

// Swaps two names in one step, as renameat2's RENAME_EXCHANGE does.
bool swap_names(const std::string& a, const std::string& b) {
    constexpr unsigned rename_exchange = 1 << 1;
    return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), rename_exchange) == 0;
}

// drive/SUB/X and drive/TOP.TXT hold "INSIDE". Their namesakes outside the
// drive, outside/X and TOP.TXT beside the drive, hold "OUTSIDE"; outside/X is
// read-only, and outside/KEEP.TXT must survive.
class DosConfinementTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kalvo-confinement-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = fs::canonical(pattern);
        root = base / "drive";
        outside = base / "outside";
        fs::create_directories(root / "SUB");
        fs::create_directories(outside);
        put(root / "SUB" / "X", "INSIDE");
        put(root / "TOP.TXT", "INSIDE");
        put(outside / "X", "OUTSIDE");
        put(base / "TOP.TXT", "OUTSIDE");
        put(outside / "KEEP.TXT", "KEEP");
        chmod((outside / "X").c_str(), 0444);
        drive_init(root.c_str());
    }
    void TearDown() override {
        for (uint16_t h = 5; h < 20; ++h) dos_close(h);
        fs::remove_all(base);
        drive_init(nullptr);
    }
    static void put(const fs::path& p, const char* text) { std::ofstream(p, std::ios::binary) << text; }

    fs::path base, root, outside;
};

// What the DOS services made of names through SUB while the tree changed.
struct RaceCount {
    unsigned rounds = 0, opened = 0, refused = 0, escapes = 0;
};

// Every service that takes a name, against the swapped directory. A service
// may fail while SUB is the link (or while it is away from the drive); when it
// succeeds it must have worked inside.
void probe_services(RaceCount& count, const fs::path& base) {
    auto read_handle = [](DosResult opened) {
        char text[16] = {};
        DosResult got = dos_read(uint16_t(opened.value), text, sizeof text - 1);
        dos_close(uint16_t(opened.value));
        return got.carry ? std::string("?") : std::string(text, got.value);
    };
    auto tally_read = [&](DosResult r) {
        ++(r.carry ? count.refused : count.opened);
        count.escapes += !r.carry && read_handle(r) != "INSIDE";
    };
    for (const char* name : {"SUB\\X", "sub\\x", "SUB\\..\\TOP.TXT"}) {
        tally_read(dos_open(name, 0));
        uint16_t taken = 0;
        tally_read(dos_extended_open(name, 0, 0, 0x01, &taken));
    }
    DosResult r = dos_get_attributes("SUB\\X");
    count.escapes += !r.carry && r.value != dos_attribute_archive;
    // Each escape of these two is undone, so that it counts once.
    r = dos_create("SUB\\NEW.TXT", 0);
    if (!r.carry) dos_close(uint16_t(r.value));
    count.escapes += fs::remove(base / "outside" / "NEW.TXT");
    dos_delete("SUB\\NEW.TXT");
    dos_delete("SUB\\KEEP.TXT");  // only the outside has one
    if (!fs::exists(base / "outside" / "KEEP.TXT")) {
        ++count.escapes;
        std::ofstream(base / "outside" / "KEEP.TXT") << "KEEP";
    }
    ++count.rounds;
}

// Swaps drive/SUB with the link as fast as it can while the services run, for
// at least min_rounds rounds and until both outcomes were seen, at most
// max_time.
RaceCount race(const fs::path& base, const std::string& link) {
    constexpr unsigned min_rounds = 2000;
    constexpr auto max_time = std::chrono::milliseconds(1500);
    std::atomic<bool> stop{false};
    std::atomic<unsigned> swaps{0};
    std::string sub = (base / "drive" / "SUB").string();
    std::thread swapper([&] {
        while (!stop.load(std::memory_order_relaxed))
            if (swap_names(sub, link)) swaps.fetch_add(1, std::memory_order_relaxed);
    });
    RaceCount count;
    auto until = std::chrono::steady_clock::now() + max_time;
    while (std::chrono::steady_clock::now() < until &&
           (count.rounds < min_rounds || count.opened == 0 || count.refused == 0))
        probe_services(count, base);
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0u);
    if (fs::is_symlink(sub)) swap_names(sub, link);
    return count;
}

TEST_F(DosConfinementTest, SwappingADirectoryForALinkOutNeverReachesTheOutside) {
    struct Case {
        fs::path link;       // where the link lies: the directory goes there while swapped
        std::string target;  // how the link names the outside
    } cases[] = {
        {root / "SWAP", outside.string()},
        {root / "SWAP", "../outside"},
        {root / "SWAP", outside.string() + "/"},
        {base / "SWAP", outside.string()},  // SUB leaves the drive while swapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.string() + " -> " + c.target);
        fs::create_symlink(c.target, c.link);
        RaceCount count = race(base, c.link.string());
        EXPECT_EQ(count.escapes, 0u) << "in " << count.rounds << " rounds";
        EXPECT_GT(count.opened, 0u);  // the race was run: SUB was met both ways
        EXPECT_GT(count.refused, 0u);
        fs::remove(c.link);
        ASSERT_TRUE(fs::is_directory(root / "SUB"));
    }
}

size_t open_descriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST_F(DosConfinementTest, ResolutionsLeaveNoDescriptorOpen) {
    fs::create_directories(root / "KALVO");
    put(root / "KALVO" / "KALVO.HLP", "x");
    put(root / "MixedCase.Txt", "x");
    fs::create_symlink("KALVO", root / "Rel");
    fs::create_symlink(root / "KALVO" / "KALVO.HLP", root / "Abs");
    fs::create_symlink("../MixedCase.Txt", root / "SUB" / "Up");
    fs::create_symlink(outside, root / "Out");
    fs::create_symlink("../outside", root / "RelOut");
    fs::create_symlink("Loop2", root / "Loop1");
    fs::create_symlink("Loop1", root / "Loop2");
    fs::create_symlink("NOWHERE", root / "Dangling");
    ASSERT_EQ(mkfifo((root / "PIPE").c_str(), 0644), 0);
    // Every way a walk can end: found, found up to case, through links, after
    // "..", missing, unreachable, refused, malformed, and at a pipe.
    const char* names[] = {
        "kalvo\\kalvo.hlp", "MIXEDCASE.TXT", "sub\\..\\..\\mixedcase.txt", "rel\\kalvo.hlp",
        "rel\\..\\sub\\up", "abs", "sub", "C:\\..\\.", "new.txt", "sub\\x\\y",
        "dangling", "dangling\\x", "out\\x", "relout\\x", "kalvo\\..\\out\\..", "loop1",
        "nodir\\x", "kalvo\\kalvo.hlp\\x", "D:\\X", "", "pipe",
    };
    size_t before = open_descriptors();
    constexpr int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        drive_init(root.c_str());
        for (const char* name : names) {
            resolve_dos_name(name, FinalLink::follow);
            resolve_dos_name(name, FinalLink::keep);
            dos_get_attributes(name);
            DosResult r = dos_open(name, 0);
            if (!r.carry) dos_close(uint16_t(r.value));
            uint16_t taken;
            r = dos_extended_open(name, 0, 0, 0x01, &taken);
            if (!r.carry) dos_close(uint16_t(r.value));
        }
        DosResult r = dos_create("SUB\\NEW.TXT", 0);
        ASSERT_FALSE(r.carry);
        dos_close(uint16_t(r.value));
        ASSERT_FALSE(dos_delete("sub\\new.txt").carry);
    }
    EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
