// use and using?: sessions of the built program with help files of the
// tests' own (sound and damaged), the shipped help file against the table of
// built-in words, and the layout of \KALVO\WORDSLST.TXT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "platform/dos/dos_drive.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/run_program.h"
#include "tools/help_words.h"

namespace {

namespace fs = std::filesystem;
using namespace kalvo::testing;
using kalvo::sys;

constexpr size_t index_size = 37000, entry_size = 37;

struct HelpEntry {
    std::string name;  // written as it is: up to 33 bytes, NUL-padded when shorter
    std::string text;  // the text's bytes; its NUL is added unless `unended`
    bool unended = false;
};

void put_u32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// A help file of the entries, with the end mark after them unless the
// entries fill all 1000 slots. An unended text must come last.
std::string help_file(const std::vector<HelpEntry>& entries) {
    std::string file(index_size, '\0'), texts;
    for (size_t i = 0; i < entries.size(); ++i) {
        put_u32(file, i * entry_size, uint32_t(index_size + texts.size()));
        file.replace(i * entry_size + 4, entries[i].name.size(), entries[i].name);
        texts += entries[i].text;
        if (!entries[i].unended) texts += '\0';
    }
    if (entries.size() < 1000) file.replace(entries.size() * entry_size + 4, 4, "\xFF\xFF\xFF\xFF");
    return file + texts;
}

// A drive whose help file is `help`, removed at the end of the test.
class HelpSession : public ::testing::Test {
protected:
    void TearDown() override {
        if (!drive.empty()) fs::remove_all(drive);
    }
    // What typing the lines printed (the stream front end's session).
    std::string session(const std::string& help, const std::string& lines) {
        drive = make_drive({"KALVO/KB_US.KKB", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
        std::ofstream(drive + "/KALVO/KALVO.HLP", std::ios::binary) << help;
        ProgramRun run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive}, lines);
        EXPECT_FALSE(run.timed_out);
        return run.output;
    }
    std::string drive;
};

// What one line printed after its echo, up to the next prompt, without the
// new line that use starts with.
std::string after(const std::string& output, const std::string& typed) {
    std::string echo = "(0) " + typed + " ";
    size_t at = output.find(echo);
    if (at == std::string::npos) return "<" + typed + " not echoed>";
    at += echo.size();
    if (output.compare(at, 1, "\n") == 0) ++at;
    size_t prompt = output.find("\n(", at);
    return output.substr(at, prompt == std::string::npos ? std::string::npos : prompt - at);
}

const std::vector<HelpEntry> small_help = {
    {"DUP", "( n -- n n ) \x10" "Copies the top cell."},
    {"drop", "\x15" "Dup"},  // a reference, in yet another letter case
    {"mine", "A user word's entry, never shown."},
    {"swap", "\x15" "nosuch"},  // a reference to a missing entry
};

TEST_F(HelpSession, UseShowsTextsReferencesAndItsMessages) {
    std::string out = session(help_file(small_help),
                              "use dup\nuse DROP\nuse over\nuse swap\n1 2 use\n.S\n"
                              ": mine ;\nuse mine\nuse nosuch\n: x use dup ;\n");
    EXPECT_EQ(after(out, "use dup"), "( n -- n n ) Copies the top cell.");
    EXPECT_EQ(after(out, "use DROP"), "( n -- n n ) Copies the top cell.");
    EXPECT_EQ(after(out, "use over"), "No help available for this word.");
    EXPECT_EQ(after(out, "use swap"), "No help available for this word.");
    EXPECT_NE(out.find("(0) 1 2 use \n Usage: use word_name\nObject: give quick help about a given kalvo word.\n(2)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("(2) .S Stack: 1 2"), std::string::npos) << out;  // use without a name left them
    EXPECT_NE(out.find("mine : No help available on user words"), std::string::npos) << out;
    EXPECT_NE(out.find("nosuch : Word not defined"), std::string::npos) << out;
    EXPECT_NE(out.find("use : This system word can't be compiled inside user definitions"), std::string::npos)
        << out;
}

TEST_F(HelpSession, UseFromALoadedFileIsRefused) {
    drive = make_drive({"KALVO/KB_US.KKB", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    std::ofstream(drive + "/KALVO/KALVO.HLP", std::ios::binary) << help_file(small_help);
    std::ofstream(drive + "/HELPME.FTH", std::ios::binary) << "use dup\r\n";
    ProgramRun run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive}, "\" HELPME.FTH\" \"load\n");
    EXPECT_NE(run.output.find("Cannot be compiled from a loaded file"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Copies the top cell"), std::string::npos) << run.output;
}

// The shipped help file: a synonym's entry refers to the word it shares
// its code with, and shows that word's text.
TEST_F(HelpSession, ShippedSynonymsShowTheirOriginalsText) {
    std::string out = session(read_file(std::string(KALVO_BUILD_DRIVE) + "/KALVO/KALVO.HLP"),
                              "use nip\nuse under\nuse Then\nuse endif\n");
    EXPECT_EQ(after(out, "use nip"), after(out, "use under"));
    EXPECT_EQ(after(out, "use Then"), after(out, "use endif"));
    EXPECT_EQ(after(out, "use nip").rfind("( a b -- b ) Removes the second cell.", 0), 0u) << out;
}

// The stream front end has 80 columns: texts wrap at blanks from column 60
// on, continuing under the text after the line's first indentation mark.
TEST_F(HelpSession, UseWrapsUnderTheIndentationMark) {
    std::string words;
    for (int i = 0; i < 14; ++i) words += "word" + std::to_string(i % 10) + " ";
    std::string text = "( -- ) \x10" + words + "end\x14" "next line\x14" "abc\x10" "de\x10" "XYfg";
    std::string out = session(help_file({{"dup", text}}), "use dup\n");
    // "( -- ) " is 7 columns: the indent. The blank after word8 stands at
    // column 60 and starts the continuation, whose count starts at 0. The
    // second mark of "abc\x10de\x10XYfg" shows a blank and skips indent - 1
    // = 2 bytes.
    EXPECT_EQ(after(out, "use dup"),
              "( -- ) word0 word1 word2 word3 word4 word5 word6 word7 word8\n"
              "       word9 word0 word1 word2 word3 end\n"
              "next line\n"
              "abcde fg");
}

TEST_F(HelpSession, DamagedHelpFilesGiveAMessageAndTheSessionGoesOn) {
    std::string full(1000 * entry_size, 'x');  // no end mark, no NUL in any name
    std::vector<HelpEntry> no_end_mark;
    for (int i = 0; i < 999; ++i) no_end_mark.push_back({"w" + std::to_string(i), "t"});
    no_end_mark.push_back({"dup", "Found in the last slot."});
    std::string far_offset = help_file({{"dup", "text"}});
    put_u32(far_offset, 0, 0x7FFFFFF0);
    struct Case {
        const char* what;
        std::string help, typed, shown;
    } cases[] = {
        {"a text without its NUL", help_file({{"dup", "no end", true}}), "use dup",
         "The help file is damaged: this word's text has no end."},
        {"an offset past the end", far_offset, "use dup", "The help file is damaged: this word's text has no end."},
        {"a loop of references", help_file({{"dup", "\x15" "drop"}, {"drop", "\x15" "dup"}}), "use dup",
         "The help file is damaged: this word's text has no end."},
        {"an index without its end mark", help_file(no_end_mark), "use dup", "Found in the last slot."},
        {"names without their NUL", full.replace(4, 4, "DUPx") + help_file({}).substr(index_size), "use dup",
         "No help available for this word."},
        {"a reference too long for a name", help_file({{"dup", "\x15" + std::string(40, 'a')}}), "use dup",
         "No help available for this word."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = session(c.help, c.typed + "\n1 2 + .\n");
        EXPECT_EQ(after(out, c.typed), c.shown) << out;
        EXPECT_EQ(after(out, "1 2 + ."), "3") << out;
        fs::remove_all(drive);
        drive.clear();
    }
}

// using? in the booted test process, on a drive of its own.
class UsingQuery : public ::testing::Test {
protected:
    void SetUp() override {
        boot_dictionary();
        drive = make_drive({});
        kalvo::platform::drive_init(drive.c_str());
    }
    void TearDown() override {
        kalvo::platform::drive_init(KALVO_BUILD_DRIVE);
        fs::remove_all(drive);
    }
    std::string word_list() const { return read_file(drive + "/KALVO/WORDSLST.TXT"); }
    std::string drive;
};

// A test that fails when a built-in word other than a run-time routine has
// no help text in the shipped help file.
TEST_F(UsingQuery, ShippedHelpFileDescribesEveryBuiltInWord) {
    EXPECT_EQ(printed([] { kalvo::word_using_query(); }), "");
    std::string list = word_list();
    EXPECT_EQ(std::count(list.begin(), list.end(), '\t'), long(sys.NiaUsed / sizeof(kalvo::WordRecord)));
    EXPECT_EQ(list.substr(0, 30), "quit\t\"error\t?load\tbye\t(bye)\t\r\n");
}

TEST_F(UsingQuery, WritesFiveNamesALineAndListsWordsWithoutHelp) {
    uint32_t used = sys.NiaUsed;
    sys.NiaUsed = 12 * sizeof(kalvo::WordRecord);  // the first 12 built-in words alone
    char* bye = kalvo::word_record(3 * sizeof(kalvo::WordRecord))->Name;
    std::strcpy(bye, "NoSuchHelp");
    std::string shown = printed([] { kalvo::word_using_query(); });
    std::strcpy(bye, "bye");
    sys.NiaUsed = used;
    EXPECT_EQ(shown, "NoSuchHelp ");
    EXPECT_EQ(word_list(),
              "quit\t\"error\t?load\tNoSuchHelp\t(bye)\t\r\n"
              "CtrlBreak_off\tCtrlBreak_restore\tKbdFile\ttrace_page\ttrace_clear\t\r\n"
              "trace_begin\ttrace_end\t");
}

TEST_F(UsingQuery, UserWordsAreListedAsWithoutHelpAndRunTimeWordsAreNot) {
    define("mine");
    std::string shown = printed([] { kalvo::word_using_query(); });
    EXPECT_EQ(shown, "mine ");
    std::string list = word_list();
    EXPECT_NE(list.find("rt_do\t"), std::string::npos);
    EXPECT_EQ(list.substr(list.size() - 5), "mine\t");
}

TEST_F(UsingQuery, AFileThatCannotBeCreatedIsReported) {
    fs::remove_all(drive + "/KALVO");
    EXPECT_EQ(printed([] { kalvo::word_using_query(); }),
              "\r\nUnable to create file '\\KALVO\\WORDSLST.TXT '.\r\n");
}

}  // namespace
