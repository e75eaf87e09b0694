// The generated \KALVO\KB_US.KKB and the tool that makes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/frontends/scan_codes.h"

namespace {

// Checks the built keyboard table in two ways: by decoding the file into records and comparing
// their codes, and by running mkkbd on altered copies of its source table. The fixture reads and
// parses the file before each test body, and lookups by name or scan word search the parsed
// records. One test also passes characters through the host's scan code translator and looks the
// resulting codes up in those records. The mkkbd tests write a table to a temporary directory, run
// the tool and judge its exit status and error text. FFFF marks a column without a code.
constexpr uint16_t none = 0xFFFF;

struct KeyRecord {
    std::string name;
    uint16_t scan, plain, shift, ctrl, alt;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joins two bytes, low byte first: 46 E0 gives E046. The uint8_t casts keep a negative char from
// spreading its sign into the high byte. The caller must make sure that at + 1 lies inside b.
uint16_t u16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// Decodes a count word and the 18-byte records behind it: 8 bytes of name, then the scan, plain,
// shift, ctrl and alt words. The count is read unconditionally, so bytes must hold at least two
// bytes.
std::vector<KeyRecord> parse(const std::string& bytes) {
    std::vector<KeyRecord> keys;
    uint16_t n = u16(bytes, 0);
    for (size_t i = 0; i < n; ++i) {
        // Skips the count word: record 0 starts at byte 2, record 1 at 20, record 2 at 38.
        size_t at = 2 + i * 18;
        KeyRecord k;
        k.name = std::string(bytes.c_str() + at);  // NUL-terminated in its 8 bytes
        k.scan = u16(bytes, at + 8), k.plain = u16(bytes, at + 10), k.shift = u16(bytes, at + 12);
        k.ctrl = u16(bytes, at + 14), k.alt = u16(bytes, at + 16);
        keys.push_back(k);
    }
    return keys;
}

const std::string kkb_path = std::string(KALVO_BUILD_DRIVE) + "/KALVO/KB_US.KKB";

class KeyboardFile : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = read_file(kkb_path);
        // A file that cannot be opened reads as an empty string. The fatal assertion stops SetUp
        // before parse reads the count, and gtest then skips the test body.
        ASSERT_GE(bytes_.size(), 2u) << kkb_path;
        keys_ = parse(bytes_);
    }
    // Returns the first match or null. The pointer leads into keys_, so it holds only while that
    // vector is unchanged.
    const KeyRecord* named(const std::string& name) const {
        for (const KeyRecord& k : keys_)
            if (k.name == name) return &k;
        return nullptr;
    }
    const KeyRecord* with_scan(uint16_t scan) const {
        for (const KeyRecord& k : keys_)
            if (k.scan == scan) return &k;
        return nullptr;
    }
    std::string bytes_;
    std::vector<KeyRecord> keys_;
};

TEST_F(KeyboardFile, CountAndSizeFitTheKeyTable) {
    uint16_t n = u16(bytes_, 0);
    // 100 keys make 2 + 18 * 100 = 1802 bytes, 110 keys make 1982.
    EXPECT_EQ(bytes_.size(), 2u + 18u * n) << "no terminator record, nothing after the records";
    EXPECT_GE(n, 100);
    EXPECT_LE(n, 110);
}

TEST_F(KeyboardFile, FirstSevenRecordsHaveTheirRoles) {
    // Compared by position, so moving one of these records fails the test even if its contents
    // stay the same. The "missing linked name" table further down lists the same seven scan words
    // with their key names.
    const uint16_t roles[7] = {0xE046, 0x002A, 0x0036, 0x001D, 0xE01D, 0x0038, 0xE038};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(keys_[i].scan, roles[i]) << "record " << i;
}

TEST_F(KeyboardFile, RecordsTheSystemReliesOn) {
    struct Expect {
        const char* name;
        uint16_t scan, plain, shift, ctrl, alt;
    };
    // `none` is an expected value like the others: the file must hold FFFF in that column. It does
    // not mean that the column goes unchecked.
    const Expect expected[] = {
        {"A", 0x001E, 'a', 'A', 0x01, none},  // Alt+A synthesized: 081Eh
        {"ENTER", 0x001C, 0x0D, none, none, none},
        {"ESC", 0x0001, 0x1B, 0x1B, none, none},
        {"BKSP", 0x000E, 0x08, 0x08, 0x7F, none},
        {"TAB", 0x000F, 0x09, none, none, none},
        {"SPACE", 0x0039, ' ', ' ', ' ', none},
        {"F1", 0x003B, none, 0x0254, 0x045E, 0x0868},
        {"F10", 0x0044, none, 0x025D, 0x0467, 0x0871},
        {"F11", 0x0057, 0x0145, 0x0245, 0x0445, 0x0845},
        {"F12", 0x0058, 0x0146, 0x0246, 0x0446, 0x0846},
        {"INS", 0xE052, none, none, none, none},
        {"N-+", 0x004E, none, none, none, none},
        {"N--", 0x004A, none, none, none, none},
        {"N-5", 0x004C, none, none, none, none},
        {"N-/", 0xE035, none, none, none, none},
    };
    for (const Expect& e : expected) {
        const KeyRecord* k = named(e.name);
        // Fatal, because the lines below dereference k.
        ASSERT_NE(k, nullptr) << e.name;
        EXPECT_EQ(k->scan, e.scan) << e.name;
        EXPECT_EQ(k->plain, e.plain) << e.name;
        EXPECT_EQ(k->shift, e.shift) << e.name;
        EXPECT_EQ(k->ctrl, e.ctrl) << e.name;
        EXPECT_EQ(k->alt, e.alt) << e.name;
    }
}

TEST_F(KeyboardFile, EveryLinkedNameIsPresent) {
    const char* names[] = {"INS", "DEL", "HOME", "END", "PGUP", "PGDN", "UP", "DOWN", "LEFT",
                           "RIGHT", "ESC", "N-+", "N--", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
                           "F8", "F9", "F10", "F11", "F12", "A", "Z", "E", "R", "T", "Y", "U", "I",
                           "O", "P", "Q", "S", "D", "F", "G", "H", "J", "K", "L", "M", "W", "X",
                           "C", "V", "B", "N"};
    for (const char* n : names) EXPECT_NE(named(n), nullptr) << n;
}

// The table and the host translator must agree: each character a terminal
// sends comes back from the driver as that character.
TEST_F(KeyboardFile, EveryPrintableCharacterTypesItself) {
    using namespace kalvo::platform;
    for (int c = 0x20; c <= 0x7E; ++c) {
        struct Last : KeyStrokeSink {
            KeyStroke k{};
            void stroke(const KeyStroke& s) override { k = s; }
        } sink;
        // A new translator for each character, so no state carries over from the one before.
        ScanCodeTranslator t;
        t.feed(uint8_t(c), sink);
        // Four codes are taken as a shifted stroke with the key's own code second; otherwise the
        // key's code is first. For 'A' the lookup therefore uses codes[1] and compares the shift
        // column of the record it finds.
        bool shifted = sink.k.count == 4;
        const KeyRecord* key = with_scan(sink.k.codes[shifted ? 1 : 0]);
        ASSERT_NE(key, nullptr) << "character " << char(c);
        EXPECT_EQ(shifted ? key->shift : key->plain, c) << "character " << char(c);
    }
}

// ---- mkkbd refuses malformed tables -------------------------------------------

std::string mkkbd_path() {
    std::string drive = KALVO_BUILD_DRIVE;
    // Swaps the last path component: a drive at /b/drive gives /b/build-tools/mkkbd.
    return drive.substr(0, drive.rfind('/')) + "/build-tools/mkkbd";
}

// status is the tool's exit code, or -1 when it did not exit normally or the temporary directory
// could not be made.
struct ToolRun {
    int status;
    std::string output;
};

ToolRun run_mkkbd(const std::string& table) {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/mkkbd_testXXXXXX";
    if (!mkdtemp(dir)) return ToolRun{-1, ""};
    std::string in = std::string(dir) + "/t.layout", out = std::string(dir) + "/T.KKB",
                log = std::string(dir) + "/log";
    // The unnamed stream closes at the end of this statement, which puts the whole table on disk
    // before the tool starts.
    std::ofstream(in) << table;
    int rc = std::system((mkkbd_path() + " " + in + " " + out + " 2>" + log).c_str());
    ToolRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(log)};
    bool output_exists = std::ifstream(out).good();
    if (r.status != 0 && output_exists) r.output += "[output left behind]";
    // rmdir succeeds only on an empty directory, so the files have to go first.
    std::remove(in.c_str()), std::remove(out.c_str()), std::remove(log.c_str());
    rmdir(dir);
    return r;
}

const std::string real_table = read_file(std::string(KALVO_SOURCE_DIR) + "/console/kb_us.layout");

TEST(Mkkbd, BuildsTheRealTable) {
    ToolRun r = run_mkkbd(real_table);
    EXPECT_EQ(r.status, 0) << r.output;
}

struct Bad {
    const char* what;
    std::string table;
    const char* message;
};

// Makes n well-formed lines with distinct scan words and names, so that the count is at fault and
// not a duplicate: 7 gives 0xE060 X0 to 0xE066 X6. Seven more keys pass the limit of 110 only
// while the real table holds at least 104.
std::string extra_keys(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "0xE0%02X X%d - - - -\n", 0x60 + i, i);
        s += line;
    }
    return s;
}

TEST(Mkkbd, RefusesMalformedTables) {
    // 0x00C8 is make code 48h with the break bit 80h set. The last two tables do without the real
    // one: seven keys meet the minimum but lack INS, and a single key falls short of the minimum.
    const Bad cases[] = {
        {"more than 110 keys", real_table + extra_keys(7), "more than 110 keys"},
        {"bad number", real_table + "0xE060 EXTRA 0xZZ - - -\n", "bad number \"0xZZ\""},
        {"number over 16 bits", real_table + "0xE060 EXTRA 0x10000 - - -\n", "does not fit 16 bits"},
        {"bad scan word", real_table + "0x0160 EXTRA - - - -\n", "high byte must be 00 or E0"},
        {"break code as make", real_table + "0x00C8 EXTRA - - - -\n", "make code must lie in 01..7F"},
        {"zero scan word", real_table + "0 EXTRA - - - -\n", "make code must lie in 01..7F"},
        {"missing field", real_table + "0xE060 EXTRA - - -\n", "expected 6 fields"},
        {"long name", real_table + "0xE060 TOOLONGX - - - -\n", "longer than 7 characters"},
        {"duplicate scan word", real_table + "0x001E EXTRA - - - -\n", "already given on line"},
        {"duplicate name", real_table + "0xE060 ESC - - - -\n", "name \"ESC\" already given"},
        {"missing linked name", "0xE046 BREAK - - - -\n0x002A LSHIFT - - - -\n0x0036 RSHIFT - - - -\n"
                                "0x001D LCTRL - - - -\n0xE01D RCTRL - - - -\n0x0038 LALT - - - -\n"
                                "0xE038 RALT - - - -\n",
         "no key named \"INS\""},
        {"too few keys", "0xE046 BREAK - - - -\n", "fewer than the 7 keys"},
    };
    for (const Bad& b : cases) {
        ToolRun r = run_mkkbd(b.table);
        EXPECT_EQ(r.status, 1) << b.what;
        EXPECT_NE(r.output.find(b.message), std::string::npos) << b.what << ": " << r.output;
        EXPECT_NE(r.output.find("t.layout"), std::string::npos) << b.what << " names the file";
    }
}

TEST(Mkkbd, LineNumberPointsAtTheCulprit) {
    ToolRun r = run_mkkbd(real_table + "\n0xE060 EXTRA '' - - -\n");
    int lines = 0;
    for (char c : real_table) lines += c == '\n';
    EXPECT_NE(r.output.find("t.layout:" + std::to_string(lines + 2) + ":"), std::string::npos) << r.output;
}

}  // namespace
