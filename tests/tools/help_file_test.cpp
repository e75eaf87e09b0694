// The help file on the built drive, and mkhelp's checks of its sources.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a help file back with an independent parser and checks both the file on the built drive
// and those mkhelp writes from small sources made by the tests. The file is an index of 1000 slots
// of 37 bytes, each a 4-byte text offset and a 33-byte name field, followed by the NUL-terminated
// texts. HelpIndex loads the index once, and its lookups then work on that copy. The Mkhelp
// fixture gives each test a temporary directory, where the tool runs as a separate process and its
// exit status, message and output are compared.
constexpr size_t index_size = 37000, entry_size = 37, name_field = 33, page_size = 4096;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts together a little-endian number from its highest byte down, so the result doesn't depend on
// the host's byte order: 88 90 00 00 gives 0x9088, which is 37000. The caller must make sure that
// four bytes exist at that place.
uint32_t u32_at(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Without the cast, a byte from 0x80 up could be sign-extended where char is signed, and would
    // set the higher bits of v.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

std::string upper(std::string s) {
    // toupper is defined for unsigned char values and EOF only, so a negative char must be
    // converted first.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct HelpIndex {
    struct Entry {
        std::string name;
        uint32_t offset;
    };
    std::string file;
    std::vector<Entry> entries;
    // Stays false when the index is too short or when all 1000 slots hold entries.
    bool end_mark = false;

    // Reads the index as the viewer does, checking every entry on the way.
    explicit HelpIndex(const fs::path& p) : file(read_file(p)) {
        // An ASSERT can't be used in a constructor, so the failure is recorded here and the next
        // line leaves with no entries, before anything is read past the end.
        EXPECT_GE(file.size(), index_size);
        if (file.size() < index_size) return;
        for (size_t at = 0; at < index_size; at += entry_size) {
            // The mark stands in the name field, not in the offset: four 0xFF bytes at slot + 4
            // end the list, and the slots after it are not looked at.
            if (file.compare(at + 4, 4, "\xFF\xFF\xFF\xFF") == 0) {
                end_mark = true;
                return;
            }
            // The search runs through the whole file, so a name without its NUL gives a position
            // beyond the field, or npos. Both fail the check, and the min below then cuts the name
            // at 33 bytes.
            size_t nul = file.find('\0', at + 4);
            EXPECT_LT(nul, at + 4 + name_field) << "entry " << at / entry_size << ": name not NUL-terminated";
            std::string name = file.substr(at + 4, std::min(nul, at + 4 + name_field) - (at + 4));
            EXPECT_FALSE(name.empty()) << "entry " << at / entry_size;
            entries.push_back({name, u32_at(file, at)});
        }
    }
    // Takes the first match in index order, without regard to case. The pointer leads into
    // entries, so it is valid only while this HelpIndex lives.
    const Entry* find(const std::string& name) const {
        for (const Entry& e : entries)
            if (upper(e.name) == upper(name)) return &e;
        return nullptr;
    }
    // The entry's text up to its NUL, which must come within one page.
    std::string text(const Entry& e) const {
        EXPECT_GE(e.offset, index_size) << e.name;
        EXPECT_LT(e.offset, file.size()) << e.name;
        // The checks above record a failure but don't stop, so a bad offset must be turned away
        // here, or substr could throw.
        if (e.offset < index_size || e.offset >= file.size()) return "";
        size_t nul = file.find('\0', e.offset);
        EXPECT_NE(nul, std::string::npos) << e.name;
        // The NUL belongs to the page: 4095 bytes of text is the most that passes. If no NUL was
        // found, the difference is huge and this fails too.
        EXPECT_LT(nul - e.offset, page_size) << e.name << ": text longer than a page";
        return file.substr(e.offset, nul - e.offset);
    }
    // The text shown for a name: a reference is followed once.
    std::string shown(const std::string& name) const {
        const Entry* e = find(name);
        if (!e) return "";
        std::string t = text(*e);
        // A text that opens with 0x15 holds another entry's name in place of a description. If the
        // target is a reference as well, its raw text is returned, mark included, so a loop can't
        // hang the test.
        if (!t.empty() && t[0] == '\x15') {
            const Entry* target = find(t.substr(1));
            EXPECT_NE(target, nullptr) << name << " refers to a missing entry " << t.substr(1);
            return target ? text(*target) : "";
        }
        return t;
    }
};

TEST(HelpFile, BuiltDriveHasAValidIndex) {
    HelpIndex help(fs::path(KALVO_BUILD_DRIVE) / "KALVO" / "KALVO.HLP");
    // The mark needs a slot of its own, so this also requires that the shipped file has fewer than
    // 1000 entries.
    EXPECT_TRUE(help.end_mark);
    EXPECT_FALSE(help.entries.empty());
    for (const auto& e : help.entries) {
        SCOPED_TRACE(e.name);
        std::string t = help.text(e);
        EXPECT_FALSE(t.empty());
        if (!t.empty() && t[0] == '\x15') {
            const HelpIndex::Entry* target = help.find(t.substr(1));
            // Must be an ASSERT, since the next line dereferences target. An empty target text
            // does no harm there, because index 0 of an empty string reads as NUL.
            ASSERT_NE(target, nullptr);
            EXPECT_NE(help.text(*target)[0], '\x15') << "a reference to a reference";
        }
    }
    for (const char* word : {"bye", "(bye)", "#cmdargs", "cmdargs$", "KalvoVersion", "KalvoDate", "memfree",
                             "WordSize", "MaxNbThreads", "?turnkey", "?KalvoTurnkey", "language", "english",
                             "french"})
        EXPECT_NE(help.find(word), nullptr) << word;
}

// Every text that is not a reference opens with the word's stack effect.
TEST(HelpFile, EveryTextStartsWithAStackEffect) {
    HelpIndex help(fs::path(KALVO_BUILD_DRIVE) / "KALVO" / "KALVO.HLP");
    for (const auto& e : help.entries) {
        std::string t = help.text(e);
        if (t.empty() || t[0] == '\x15') continue;
        size_t close = t.find(" )");
        // For "( -- addr )" the dashes are at 2 and the close at 9. A text without dashes gives
        // npos, which is not below close, so it fails as it should.
        EXPECT_TRUE(t.rfind("( ", 0) == 0 && close != std::string::npos && t.find("--") < close)
            << e.name << ": " << t.substr(0, 40);
    }
}

TEST(HelpFile, ReferencesShowTheTargetText) {
    HelpIndex help(fs::path(KALVO_BUILD_DRIVE) / "KALVO" / "KALVO.HLP");
    const HelpIndex::Entry* english = help.find("ENGLISH");  // found without regard to case
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(help.text(*english), "\x15language");
    EXPECT_EQ(help.shown("english"), help.shown("language"));
    // Needed beside the comparison above: shown returns an empty string for an unknown name, so
    // two absent entries would compare equal.
    EXPECT_NE(help.shown("language").find("( -- addr )"), std::string::npos);
}

// mkhelp itself, run on sources written by the test.
class Mkhelp : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kalvo-mkhelp-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs mkhelp on one source; returns its exit status, its message in *message.
    int run(const std::string& source, std::string* message = nullptr) {
        // The temporary stream is closed at the end of this statement, so the source is completely
        // on disk before mkhelp starts.
        std::ofstream(dir / "src.txt", std::ios::binary) << source;
        fs::path tool = fs::path(KALVO_BUILD_DRIVE).parent_path() / "build-tools" / "mkhelp";
        std::string command = tool.string() + " " + output().string() + " " + (dir / "src.txt").string() + " 2>" +
                              (dir / "err.txt").string();
        int status = std::system(command.c_str());
        if (message) *message = read_file(dir / "err.txt");
        // A tool ended by a signal gives -1, so a crash can't pass for the exit status 1 that a
        // refused source must give.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path output() const { return dir / "OUT.HLP"; }

    // Runs mkhelp --glossary on one source named voc.txt; returns voc.md.
    std::string glossary(const std::string& source) {
        std::ofstream(dir / "voc.txt", std::ios::binary) << source;
        fs::path tool = fs::path(KALVO_BUILD_DRIVE).parent_path() / "build-tools" / "mkhelp";
        std::string command = tool.string() + " --glossary " + dir.string() + " " + (dir / "voc.txt").string();
        // The raw wait status is 0 only for a normal exit with status 0, so it needs no decoding
        // here.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_file(dir / "voc.md");
    }

    fs::path dir;
};

// The names w0, w1 and so on all differ, so a source made of these can fail for its number of
// entries but not for a duplicate.
std::string entries(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "== w" + std::to_string(i) + "\ntext\n";
    return s;
}

// Covers the conversions in one source: text before the first "==" is dropped, \| becomes 0x10, a
// line break 0x14 and "see" 0x15, while other backslashes stay. Trailing blanks and the empty
// lines at the end of an entry vanish.
TEST_F(Mkhelp, WritesTheHelpFileFormat) {
    ASSERT_EQ(run("A comment before the first entry.\n"
                  "== dup\n"
                  "( n -- n n )\\|Copies the top.   \n"
                  "Path \\KALVO\\X.\n"
                  "\n"
                  "\n"
                  "== ?DUP\n"
                  "see Dup\n"),
              0);
    std::string file = read_file(output());
    // The literal is split after \x10 because the C of "Copies" is a hex digit and would be taken
    // into the escape; the D of "Dup" below needs the same.
    std::string dup_text = "( n -- n n )\x10" "Copies the top.\x14Path \\KALVO\\X.";
    std::string ref_text = "\x15" "Dup";
    // The texts take 43 and 4 bytes and each has a NUL, so the file has 37000 + 44 + 5 = 37049
    // bytes and the second offset is 37044.
    ASSERT_EQ(file.size(), index_size + dup_text.size() + 1 + ref_text.size() + 1);
    EXPECT_EQ(u32_at(file, 0), index_size);
    EXPECT_EQ(file.substr(4, name_field), std::string("dup") + std::string(name_field - 3, '\0'));
    EXPECT_EQ(u32_at(file, entry_size), index_size + dup_text.size() + 1);
    // The explicit length keeps the NUL in the expected string; without it the literal would end
    // at the P.
    EXPECT_EQ(file.substr(entry_size + 4, 5), std::string("?DUP\0", 5));
    EXPECT_EQ(file.substr(2 * entry_size + 4, 4), "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(file.substr(index_size), dup_text + '\0' + ref_text + '\0');
    HelpIndex help(output());
    EXPECT_EQ(help.shown("?dup"), dup_text);
}

TEST_F(Mkhelp, AcceptsTheLimits) {
    std::string name32(32, 'n');
    std::string text4095(4095, 't');
    // Each limit is met exactly: 32 characters and a NUL fill the name field, 4095 bytes and a NUL
    // fill a page, and 1 + 998 entries leave the last slot for the end mark.
    EXPECT_EQ(run("== " + name32 + "\n" + text4095 + "\n" + entries(998)), 0);
    HelpIndex help(output());
    EXPECT_EQ(help.entries.size(), 999u);
    EXPECT_TRUE(help.end_mark);
    EXPECT_EQ(help.shown(name32), text4095);
}

TEST_F(Mkhelp, RejectsInvalidSources) {
    // The size cases go one step past what AcceptsTheLimits allows. The byte count in the message
    // includes the NUL: 2048 + 1 + 2047 bytes of text are reported as 4097.
    struct Case {
        const char* what;
        std::string source, message;
    } cases[] = {
        {"name over 32", "== " + std::string(33, 'n') + "\ntext\n", "33 characters"},
        {"text over a page", "== w\n" + std::string(4096, 't') + "\n", "4097 bytes"},
        {"text over a page in lines", "== w\n" + std::string(2048, 't') + "\n" + std::string(2047, 't') + "\n",
         "4097 bytes"},  // the line break counts
        {"1000 entries", entries(1000), "1000 entries"},
        {"duplicate", "== Dup\na\n== DUP\nb\n", "already described"},
        {"missing reference", "== a\nsee b\n", "no entry"},
        {"reference to a reference", "== a\nsee b\n== b\nsee c\n== c\ntext\n", "itself a reference"},
        {"no text", "== a\n\n== b\ntext\n", "no text"},
        {"no name", "==\ntext\n", "without a name"},
        {"blank in name", "== a b\ntext\n", "contains a blank"},
        {"not ASCII", "== a\ncaf\xC3\xA9\n", "not printable ASCII"},
        {"control character", "== a\nx\ty\n", "not printable ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what an earlier case may have left, so that the last check speaks of this run: a
        // refused source must leave no output file.
        fs::remove(output());
        std::string message;
        EXPECT_EQ(run(c.source, &message), 1);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("src.txt"), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(output()));
    }
}

// The glossary page shows each text as use does, with the part before the
// indentation mark and the examples as code and Markdown's own characters
// escaped, so that the page reads as the help does.
TEST_F(Mkhelp, WritesTheGlossaryPageOfASource) {
    std::string page = glossary("Words of voc.\n"
                                "== */\n"
                                "( a b c -- a*b/c ) \\|Scales [a] by b_c.\n"
                                "Errors: 97; 2.\n"
                                "Example: 1 2 3 */ .\n"
                                "== scale\n"
                                "see */\n");
    // Escaping applies outside code only: a*b/c stays as it is between backquotes, while [a] and
    // b_c get backslashes. Each source line becomes a paragraph of its own, as Markdown would
    // otherwise join them.
    EXPECT_EQ(page,
              "# Glossary: the `voc` vocabulary\n\n"
              "<!-- Generated by mkhelp from tools/help/voc.txt: edit that file, then run\n"
              "     cmake --build build --target glossary. -->\n\n"
              "Words of voc.\n\n"
              "The same texts are shown in the system by `use NAME`.\n\n"
              "### `*/`\n\n"
              "`( a b c -- a*b/c )` Scales \\[a\\] by b\\_c.\n\n"
              "Errors: 97; 2.\n\n"
              "Example: `1 2 3 */ .`\n\n"
              "### `scale`\n\n"
              "See `*/`.\n");
}

}  // namespace
