// The interpreter's lines through the line editor, in the program: editing
// keys typed as a terminal sends them, the screen as the dump shows it, the
// page switch and the immediate exit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::make_drive;
using kalvo::testing::read_file;
using kalvo::testing::run_program;

const char* const home = "\x1b[H";
const char* const insert = "\x1b[2~";
const char* const ctrl_left = "\x1b[1;5D";
const char* const alt_2 = "\x1b" "2";
const char* const alt_a = "\x1b" "a";

// A drive whose shutdown script prints 4242, so that a run shows whether it
// ran.
std::string drive_with_loud_shutdown() {
    std::string root = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH"});
    std::ofstream(root + "/KALVO/SHUTDOWN.FTH") << "4242 .\r\n";
    return root;
}

struct Session {
    kalvo::testing::ProgramRun run;
    std::string dump;  // the displayed page's rows, then "cursor X Y page P"
};

Session session(const std::string& drive, const std::string& input) {
    std::string dump = drive + "/screen.txt";
    Session s;
    s.run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive, "KALVO_SCREEN_DUMP=" + dump}, input);
    s.dump = read_file(dump);
    return s;
}

// The line that the interpreter runs is the edited one, and the screen row
// shows it with what it printed.
TEST(LineEditorSession, TheInterpreterRunsTheEditedLine) {
    std::string drive = drive_with_loud_shutdown();
    Session s = session(drive, std::string("2 3 * .") + home + insert + "1\n" + "7 6 - ." + ctrl_left + ctrl_left +
                                   "+\n");
    EXPECT_EQ(s.run.status, 0) << s.run.output;
    EXPECT_NE(s.dump.find("(0) 12 3 * . 36 "), std::string::npos) << s.dump;
    EXPECT_NE(s.dump.find("(0) 7 6 + . 13 "), std::string::npos) << s.dump;
}

// Alt+2 at the start of the line shows page 1, where the line starts again
// at that page's cursor; the page stays for the following lines.
TEST(LineEditorSession, AltDigitSwitchesThePage) {
    std::string drive = drive_with_loud_shutdown();
    Session s = session(drive, std::string(alt_2) + "5 .\n6 .\n");
    EXPECT_EQ(s.run.status, 0) << s.run.output;
    EXPECT_EQ(s.dump.rfind("5 . 5 ", 0), 0u) << s.dump;
    EXPECT_NE(s.dump.find("\n(0) 6 . 6 "), std::string::npos) << s.dump;
    EXPECT_NE(s.dump.find("page 1\n"), std::string::npos) << s.dump;
}

// Alt+A ends the program in the middle of a line: the lines after it are not
// read and the shutdown script does not run, where (bye) runs it.
TEST(LineEditorSession, AltAEndsTheProgramWithoutTheShutdownScript) {
    std::string drive = drive_with_loud_shutdown();
    auto by_bye = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive}, "(bye)\n");
    ASSERT_NE(by_bye.output.find("4242"), std::string::npos) << by_bye.output;

    auto run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive},
                           std::string("1 2 + .\n7 ") + alt_a + "8 .\n9 .\n(bye)\n");
    EXPECT_EQ(run.status, 0);
    size_t last_line = run.output.find("\n(0) 1 2 + . 3\n(0) 7 ");
    ASSERT_NE(last_line, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(last_line), "\n(0) 1 2 + . 3\n(0) 7 ") << "nothing after the Alt+A";
}

// A program that breaks page# (its data record's address, at offset 10 of
// record 4 of the data directory, becomes 0x10) leaves the editor unable to
// start a line: the recovery keeps faulting, and the session ends instead of
// reporting the same fault forever.
TEST(LineEditorSession, ABrokenPageVariableEndsTheSession) {
    std::string drive = drive_with_loud_shutdown();
    kalvo::testing::RunSetup setup;
    setup.limit_ms = 10000;
    auto run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive},
                           ": w [[ C7 47 4A 10 00 00 00 ]] ; w\n1 .\n", setup);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("while recovering"), std::string::npos) << run.output << run.errors;
}

}  // namespace
