// KALVOT as its users meet it: the words it lacks and those it keeps, the
// only options it reads, its banner and start-up script, its own error
// numbers, and no cross-reference.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/saved_application.h"

namespace {

using kalvo::testing::fresh_drive;
using kalvo::testing::ProgramRun;
using kalvo::testing::run_program;

// The default drive is made anew at each call, so sessions share files only when a test passes the
// same drive to them.
ProgramRun session(const char* program, const std::string& input, std::vector<std::string> args = {"-m2000"},
                   const std::string& drive = fresh_drive()) {
    return run_program(program, args, {"KALVO_DRIVE=" + drive}, input);
}

// The line break before the name and the text after it make this match a whole report line: a
// report about "update" does not count as one about a shorter name that ends it.
bool not_found(const std::string& out, const std::string& name) {
    return out.find("\n" + name + " : Word not found and not a number\n") != std::string::npos;
}

// The development words, each with the vocabulary that holds it in KALVO.
struct DevWord {
    const char* name;
    // Empty when the word is found without naming a vocabulary first.
    const char* vocabulary;
};
const DevWord development_words[] = {
    {"ed", ""}, {"load", ""}, {"update", ""}, {"use", ""}, {"using?", ""}, {"winf", ""},
    {".voc", ""}, {".nia", ""}, {".cda", ""}, {".ddir", ""}, {".cref", ""}, {".which", ""},
    {".dis", ""}, {"limits", ""}, {"mem", ""}, {"vocs", ""},
    {"trace_page", ""}, {"trace_clear", ""}, {"trace_begin", ""}, {"trace_end", ""},
    {"trace_.", ""}, {"trace_.S", ""}, {"trace_type", ""},
    {"C_StatusLabels", "editor"}, {"C_StatusInfos", "editor"}, {"C_NormalText", "editor"},
    {"C_SelectedText", "editor"}, {"C_NormHelp", "editor"}, {"C_AltHelp", "editor"},
    {"C_KeysHelp", "editor"}, {"VideoMode", "editor"}, {"?DirectVideo", "editor"},
    {"?UseTab", "editor"}, {"CommentField", "editor"}, {"LinePosAdjust", "editor"},
    {"EditKey", "editor"},
};
const char* const kept_words[] = {".S", "dump", ".dump", "infos", "pmode", "words", "xwords", "save.exe", "dir$"};

TEST(RuntimeEdition, LacksTheDevelopmentWordsByName) {
    // KALVOT gets each bare name on a line of its own, so each one has to produce its own report.
    std::string rt_input, dev_input;
    for (const DevWord& w : development_words) {
        rt_input += std::string(w.name) + "\n";
        // In KALVO each is found where it lives.
        std::string voc = *w.vocabulary ? std::string(w.vocabulary) + " " : "";
        // The word is looked up with ' and its result dropped, so it is not executed. EditKey
        // gives "editor ' EditKey drop kalvo", which returns to the kalvo vocabulary for the next
        // row; ed gives just "' ed drop".
        dev_input += voc + "' " + w.name + " drop" + (*w.vocabulary ? " kalvo" : "") + "\n";
    }
    // The vocabulary itself must be missing too, not just the words in it.
    rt_input += "editor\n";
    for (const char* w : kept_words) rt_input += std::string("' ") + w + " drop\n";
    rt_input += ".S\n";
    auto rt = session(KALVOT_BIN, rt_input);
    for (const DevWord& w : development_words) EXPECT_TRUE(not_found(rt.output, w.name)) << w.name;
    EXPECT_TRUE(not_found(rt.output, "editor"));
    for (const char* w : kept_words) EXPECT_FALSE(not_found(rt.output, w)) << w;
    // The closing .S shows that the failed names and the ' drop pairs left nothing on the stack.
    EXPECT_NE(rt.output.find("Stack: empty"), std::string::npos) << rt.output;
    auto dev = session(KALVO_BIN, dev_input);
    // One report for any row fails this, which keeps the table honest: a misspelt name would
    // otherwise pass as lacking in KALVOT.
    EXPECT_EQ(dev.output.find("Word not found"), std::string::npos) << dev.output;
    EXPECT_EQ(dev.status, 0) << dev.output;
}

// Gives -1 when the line is missing, which then fails the lower bound on free_2000 in the test
// below.
long memory_free(const std::string& output) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("Memory free: ([0-9]+) bytes\n"))) return -1;
    return std::stol(m[1]);
}

TEST(RuntimeEdition, ReadsOnlyTheHelpAndMemoryOptions) {
    // Values that KALVO refuses with its help text are not looked at.
    auto rt = session(KALVOT_BIN, "", {"-ex", "-s", "-t123456", "-m2000"});
    EXPECT_EQ(rt.status, 0);
    // rfind with position 0 tests for a prefix: the banner must be the very first output.
    EXPECT_EQ(rt.output.rfind("\nKALVO v0.49.a Apr-18-1996\n   Turnkey edition (no editor, no on-line help, ...)\n"
                              "Memory free: ", 0),
              0u)
        << rt.output;
    long free_2000 = memory_free(rt.output);
    // -m counts units of 1024 bytes: 2000 * 1024 = 2048000. What is free must lie below that by
    // more than 256 and less than 300000 bytes.
    EXPECT_GT(free_2000, 2048000 - 300000);
    EXPECT_LT(free_2000, 2048000 - 256);
    // The later option wins and a slash works like a dash. What the system itself takes is the
    // same for both sizes, so the free amounts differ by exactly (4000 - 2000) * 1024 bytes.
    EXPECT_EQ(memory_free(session(KALVOT_BIN, "", {"-m100", "/m4000"}).output) - free_2000, 4096000 - 2048000);
    auto dev = session(KALVO_BIN, "", {"-ex", "-m2000"});
    EXPECT_EQ(dev.output.find("Memory free"), std::string::npos) << "KALVO reads -e";
    // Asking for help and giving -m a value that is no number both lead to the help text, without
    // the usual start of a session.
    for (const char* help : {"-?", "-mx"}) {
        auto h = session(KALVOT_BIN, "", {help});
        EXPECT_EQ(h.output.rfind("\nKALVO v0.49.a 04-18-96", 0), 0u) << help << h.output;
        EXPECT_NE(h.output.find("\nTURNKEY edition (to be used with SAVE.EXE):\n"), std::string::npos) << help;
        EXPECT_EQ(h.output.find("Memory free"), std::string::npos) << help;
    }
}

TEST(RuntimeEdition, RunsItsOwnStartupScript) {
    // Both scripts lie on the one drive that both editions are given, so each edition has to pick
    // its own; the numbers printed tell which one ran.
    std::string drive = fresh_drive();
    std::ofstream(drive + "/KALVO/STARTUP.FTH", std::ios::binary) << "1111 .\r\n";
    std::ofstream(drive + "/KALVO/STARTUPT.FTH", std::ios::binary) << "2222 .\r\n";
    std::string rt = session(KALVOT_BIN, "", {"-m2000"}, drive).output;
    std::string dev = session(KALVO_BIN, "", {"-m2000"}, drive).output;
    EXPECT_NE(rt.find("2222"), std::string::npos) << rt;
    EXPECT_EQ(rt.find("1111"), std::string::npos) << rt;
    EXPECT_NE(dev.find("1111"), std::string::npos) << dev;
    EXPECT_EQ(dev.find("2222"), std::string::npos) << dev;
}

// Errors of each stretch of the renumbered table: the edition prints the
// message of the error that happened, which it finds only by its own number.
struct Failure {
    const char* line;
    const char* message;
};
// The numbers drift apart along the table, by 1 at 93 and by 4 at 117. 94 is the vocabulary
// message in KALVO but the stack underflow in KALVOT, so a number taken from the other edition
// prints a wrong text. The rows run in one session, in this order.
const Failure failures[] = {
    {"nosuch", "nosuch : Word not found and not a number"},          // 20 in both
    {"forget dup", "dup : This word can't be forgotten"},              // 93, 92 in KALVOT
    {"forget kalvo", "kalvo : This vocabulary can't be forgotten (not son of context)"},  // 94, 93
    {"drop", "Stack -> underflow"},                                    // 97, 94
    {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "Stack -> overflow"},   // 98, 95
    {"0 cmdargs$ save.exe", "SAVE.EXE -> Nothing to save !"},          // 117, 113
    {"1 2 3 4 5 6 serial SerialOpen", "Sorry, this function is not yet implemented. Next release..."},  // 124, 120
};

TEST(RuntimeEdition, ReportsEachErrorWithItsOwnNumbersMessage) {
    for (const char* program : {KALVO_BIN, KALVOT_BIN}) {
        std::string input;
        for (const Failure& f : failures) input += std::string(f.line) + "\n";
        std::string out = session(program, input).output;
        size_t at = 0;
        for (const Failure& f : failures) {
            // Searching on from the previous match also checks the order of the messages; as they
            // all differ, the previous one cannot match again.
            at = out.find(std::string("\n") + f.message + "\n", at);
            EXPECT_NE(at, std::string::npos) << program << ": " << f.line << "\n" << out;
            // Starting from npos, every later search would fail as well and bury the first
            // failure.
            if (at == std::string::npos) break;
        }
    }
}

// The text interpreter and the defining words record no reference: a word
// that others use can still be forgotten, with them.
TEST(RuntimeEdition, KeepsNoCrossReference) {
    // c gives 3 + (1 + 1) = 5, which shows that the words worked before the forget. Forgetting a
    // must then take b along, although b uses it twice, so typing b reports an unknown word.
    std::string out = session(KALVOT_BIN, ": a 1 ; : b a a + ; : konst build> 1 allot ! does> @ ;\n"
                                          "3 konst three : c three b + ; c .\nforget a\nb\n")
                          .output;
    EXPECT_NE(out.find("c . 5"), std::string::npos) << out;
    EXPECT_EQ(out.find("Word is used"), std::string::npos) << out;
    EXPECT_TRUE(not_found(out, "b")) << out;
}

}  // namespace
