// Applications written by save.exe and run from the shell: what they print,
// their data, their exit status, their memory and drive, and the file
// itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/saved_application.h"

namespace {

using kalvo::testing::fresh_drive;
using kalvo::testing::read_file;
using kalvo::testing::SavedApplication;

struct Edition {
    const char* name;
    const char* program;
};
const Edition editions[] = {{"kalvo", KALVO_BIN}, {"kalvot", KALVOT_BIN}};

class EachEdition : public ::testing::TestWithParam<Edition> {};
INSTANTIATE_TEST_SUITE_P(Editions, EachEdition, ::testing::ValuesIn(editions),
                         [](const auto& info) { return std::string(info.param.name); });

// The program, a part per row: what it defines, the phrase of its entry
// word that uses it, and what that phrase prints in the application.
struct Part {
    const char* definitions;
    const char* phrase;
    const char* prints;
};
const Part program[] = {
    // A value changed before the save is the application's.
    {"variable counter 41 counter ! counter @ 1 + counter !", "counter @ .", "42"},
    // Children of a user's defining word, made in the session.
    {": konst build> 1 allot ! does> @ ; 7 konst seven", "seven .", "7"},
    {": cell build> 1 allot drop does> ; cell slot 99 slot !", "slot @ .", "99"},
    // The same defining word as an automatic word inside a definition.
    {": tk 11 konst kk kk kk + ;", "tk .", "22"},
    // A dynamic variable allocated and freed by the application.
    {"dynamic cell dyn : usedyn alloc dyn 5 dyn ! dyn @ free dyn ;", "usedyn .", "5"},
    {": lt 1loc 3 !0 @0 1 + ;", "lt .", "4"},
    // A string literal compiled into the code.
    {"", "\" hi there\" type", "hi there"},
    // Strings: a fixed one set in the session, a dynamic one that the
    // application grows many times past its first block, a constant one.
    {"20 fstring fs \" fixed\" fs $!", "fs type", "fixed"},
    {"4 4 dstring ds \" ab\" ds $! : grow 10 0 do \" cd\" ds $add loop ;",
     "grow ds $len . ds type", "22abcdcdcdcdcdcdcdcdcdcd"},
    {"\" const\" cstring cs", "cs type", "const"},
    // The growths left ds's old blocks behind: dust in the application
    // moves the blocks, and ds still finds its text, grows and shrinks.
    {"", "DataSalvage 0 > . space dust DataSalvage . space ds type space \" ef\" ds $add drop ds type",
     "-1 0 abcdcdcdcdcdcdcdcdcdcd abcdcdcdcdcdcdcdcdcdcdef"},
    {"", "\" x\" ds $! ds $shrink $mlen . space ds type", "3 x"},
    // The other string words on compiled literals, the scratch string and
    // named strings.
    {"30 fstring f2 : words1 \" hello\" $copy f2 $! f2 $uppercase f2 type space 4 $month type space "
     "\" LL\" f2 $find . drop ;",
     "words1", "HELLO May 2"},
    {": words2 f2 \" HELLO\" $== . space \" ab\" \" b\" $< . space 76 f2 0 $searchchr . space "
     "\" LO\" f2 0 $searchstr . ;",
     "words2", "-1 -1 2 3"},
    {": words3 \" 12ab\" 0 $convnb . . space f2 1 3 fs $CopyChars fs type space f2 0 0 ds $CopyToChar ds type "
     "space \" xy\" f2 1 $replace f2 type ;",
     "words3", "122 ELL HELLO HxyLO"},
    // Threads: two started by the application take turns with it through
    // Yield, each with its copy of the parameter it was given.
    {": tshow 3 times dup . Yield endtimes drop ; : tround 1 1 NewThread tshow drop "
     "2 1 NewThread tshow drop 3 times 0 . Yield endtimes NbThreads . ;",
     "tround", "0120120123"},
    // The application's own command line.
    {"", "#cmdargs . space 1 cmdargs$ type", "2 second"},
    {"", "counter @ 1 + counter ! counter @ .", "43"},
};

std::string program_source() {
    std::string source, entry = ": main";
    for (const Part& p : program) {
        if (*p.definitions) source += std::string(p.definitions) + "\n";
        entry += std::string("\n") + p.phrase + " space";  // a line each: lines hold 255 characters
    }
    return source + entry + " ;\n";
}

std::string program_output() {
    std::string out;
    for (const Part& p : program) out += std::string(p.prints) + " ";
    return out;
}

TEST_P(EachEdition, TheApplicationRunsFromTheShellWithItsDataAndArguments) {
    SavedApplication app(GetParam().program, program_source());
    struct stat st;
    ASSERT_EQ(stat(app.path.c_str(), &st), 0) << app.session.output;
    EXPECT_EQ(app.result, long(st.st_size));
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    std::string other = fresh_drive();
    auto run = app.run({"first", "second"}, {"KALVO_DRIVE=" + other});
    EXPECT_EQ(run.output, program_output()) << run.errors;
    EXPECT_EQ(run.status, 0);
    // Run twice: the executable is not changed by running.
    EXPECT_EQ(app.run({"first", "second"}).output, program_output());
}

// How the entry word ends: returning, quit, (bye) and bye end with 0,
// an error with the edition's message and 1.
struct Ending {
    const char* source;
    const char* prints;  // before any report
    const char* message; // the report's message line, or ""
    int status;
};
const Ending endings[] = {
    {": main 1 . ;", "1", "", 0},
    {": main 1 . quit 2 . ;", "1", "", 0},
    {": main 1 . (bye) 2 . ;", "1", "", 0},
    {": main 1 . bye 2 . ;", "1", "", 0},
    // 97 in KALVO, 94 in KALVOT: the wrong number would print another text.
    {"?safe true! : main 1 . drop drop 2 . ;", "1", "Stack -> underflow", 1},
    {"variable z 0 z ! : main 1 . 1 z @ / 2 . ;", "1", "Division by zero or quotient too large (not 32-bits)", 1},
    {": main 2 . 0 10 0 fill ;", "2", "Memory exception", 1},
    // A dynamic string whose header names another word does not grow.
    {"4 4 dstring d1 4 4 dstring d2 d2 2 - W@ d1 2 - W! : main 1 . \" 0123456789\" d1 $! 2 . ;", "1",
     "Not a string (invalid string header)", 1},
};

TEST_P(EachEdition, TheEntryWordsEndIsTheProgramsEnd) {
    for (const Ending& e : endings) {
        SavedApplication app(GetParam().program, e.source);
        auto run = app.run();
        EXPECT_EQ(run.status, e.status) << e.source << "\n" << run.output;
        EXPECT_EQ(run.output.rfind(e.prints, 0), 0u) << e.source << "\n" << run.output;
        EXPECT_EQ(run.output.find("KALVO v0.49"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("(0)"), std::string::npos) << "no prompt\n" << run.output;
        if (*e.message) {
            std::string tail = std::string("\n") + e.message;
            ASSERT_GE(run.output.size(), tail.size()) << run.output;
            EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail) << run.output;
            EXPECT_NE(run.output.find("\nStack: "), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output, e.prints) << e.source;
        }
    }
}

TEST_P(EachEdition, ReadsAStringFromTheKeyboard) {
    SavedApplication app(GetParam().program, "30 fstring s\n: main s 5 $input space s type space s $len . ;");
    auto run = app.run({}, {}, "hello world\n");
    EXPECT_EQ(run.output, "hello hello 5") << run.errors;
    EXPECT_EQ(run.status, 0);
}

TEST(SavedApplication, KeepsTheMemorySizeOfTheSessionThatSavedIt) {
    for (const char* program : {KALVO_BIN, KALVOT_BIN}) {
        // The session prints its memfree just before the save.
        SavedApplication sized(program, ": main memfree . ;\nmemfree .", {"-m20000"});
        long session_free = std::stol(kalvo::testing::before_result(sized.session));
        EXPECT_GT(session_free, 20480000 - 300000);
        EXPECT_LT(session_free, 20480000);
        // Options on the application's command line are its arguments.
        auto run = sized.run({"-m100", "-?"});
        EXPECT_EQ(run.output, std::to_string(session_free));
        SavedApplication whole(program, ": main memfree . ;\nmemfree .");
        long whole_free = std::stol(kalvo::testing::before_result(whole.session));
        EXPECT_GT(whole_free, 60000000);
        EXPECT_EQ(whole.run().output, std::to_string(whole_free));
    }
}

TEST(SavedApplication, UsesTheDriveItWasWrittenToUnlessKalvoDriveNamesAnother) {
    SavedApplication app(KALVO_BIN, ": main 0 cmdargs$ ?FileExist . ;");
    FILE* mark = fopen((app.drive + "/MARK.TXT").c_str(), "w");
    ASSERT_TRUE(mark);
    fclose(mark);
    EXPECT_EQ(app.run({"MARK.TXT"}).output, "1");
    std::string other = fresh_drive();
    EXPECT_EQ(app.run({"MARK.TXT"}, {"KALVO_DRIVE=" + other}).output, "0");
}

// Where the marker of the configuration block lies in a file.
size_t marker_at(const std::string& bytes) { return bytes.find("ZuMaKRTB"); }

TEST(SavedApplication, IsTheRunningExecutableWithTheApplicationAppended) {
    long appended[2];
    int i = 0;
    for (const char* program : {KALVO_BIN, KALVOT_BIN}) {
        std::string exe = read_file(program);
        ASSERT_NE(marker_at(exe), std::string::npos);
        EXPECT_EQ(exe.find("ZuMaKRTB", marker_at(exe) + 1), std::string::npos) << "one marker in " << program;
        SavedApplication app(program, ": main ;");
        std::string saved = read_file(app.path);
        ASSERT_GT(saved.size(), exe.size());
        // One definition, no variable: S + C + 0 + 4 bytes, C a multiple of 4.
        appended[i++] = long(saved.size() - exe.size());
        EXPECT_EQ((saved.size() - exe.size()) % 4, 0u);
        EXPECT_EQ(saved.substr(saved.size() - 4), std::string(4, '\xFF'));
        // Byte for byte the executable, but for the configuration block.
        size_t block = marker_at(exe);
        EXPECT_EQ(marker_at(saved), block);
        EXPECT_EQ(saved.compare(0, block, exe, 0, block), 0);
        constexpr size_t block_size = 32 + 16 + 4096;
        EXPECT_EQ(saved.compare(block + block_size, exe.size() - block - block_size, exe, block + block_size,
                                exe.size() - block - block_size),
                  0);
        EXPECT_EQ(uint8_t(saved[block + 8]), 0xFF) << "the turnkey flag";
        EXPECT_EQ(saved.compare(block + 9, 3, exe, block + 9, 3), 0) << "the filler, unchanged";
        auto dword = [&](size_t at) { return *reinterpret_cast<const uint32_t*>(saved.data() + block + at); };
        EXPECT_EQ(dword(16), exe.size()) << "S";
        EXPECT_EQ(dword(20), saved.size() - exe.size() - 4) << "C";
        EXPECT_EQ(dword(24), saved.size() - 4) << "S + C";
        EXPECT_EQ(dword(28), 0u) << "D";
    }
    EXPECT_EQ(appended[0], appended[1]) << "the same parts after either edition";
}

}  // namespace

namespace {

TEST_P(EachEdition, KnowsItIsAnApplicationOfItsEdition) {
    SavedApplication app(GetParam().program, ": main ?turnkey . space ?KalvoTurnkey . ;");
    bool runtime = std::string(GetParam().name) == "kalvot";
    EXPECT_EQ(app.run().output, runtime ? "-1 -1" : "-1 0");
}

}  // namespace

namespace {

// Its records and its block, but no saved value: the file holds the plain
// variable's value alone.
TEST(SavedApplication, ADynamicVariableAllocatedBeforeTheSaveGetsItsSpaceButNotItsValue) {
    SavedApplication app(KALVO_BIN,
                         "variable plain 5 plain !\n: cell build> 1 allot drop does> ;\ndynamic cell dv\n"
                         ": a1 alloc dv ; a1 77 dv !\n"
                         ": main dv @ 77 = . space plain @ . space free dv alloc dv 8 dv ! dv @ . ;");
    EXPECT_EQ(app.run().output, "0 5 8");
    std::string saved = read_file(app.path), exe = read_file(KALVO_BIN);
    size_t block = marker_at(saved);
    uint32_t code, records;
    std::memcpy(&code, saved.data() + block + 20, 4);
    std::memcpy(&records, saved.data() + block + 28, 4);
    EXPECT_EQ(records, 2u * 16);
    EXPECT_EQ(saved.size() - exe.size() - code - records - 4, 4u + 4u) << "plain's offset and value";
}

}  // namespace

namespace {

// A record that went to the free list before the save (an automatic
// word's, released when a dynamic block lay below it) gets no block in the
// application and is taken again from the list.
TEST(SavedApplication, ARecordOnTheFreeListGetsNoBlockAndIsUsedAgain) {
    SavedApplication app(KALVO_BIN,
                         ": cell build> 1 allot drop does> ;\ndynamic cell dv\n"
                         ": t variable v 5 v ! alloc dv v @ ; t drop\n"
                         ": main memfree . space free dv t . space DataSalvage . ;\ndust memfree .");
    // save.exe's dust reclaims what the session had released.
    std::string session_free = kalvo::testing::before_result(app.session);
    // In the application, v's block is released above dv's again.
    EXPECT_EQ(app.run().output, session_free + " 5 4") << app.session.output;
}

}  // namespace
