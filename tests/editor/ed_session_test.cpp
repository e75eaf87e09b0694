// ed in the running program, typed through the stream front end: a new
// file typed, saved, loaded with Save-Quit-Load, its word run; the text
// there again at the next ed; the interpreter's session going on after; the
// error path's offer to edit the failing file at its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

using namespace kalvo::testing;

struct EdSession {
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    EdSession() { std::filesystem::create_directories(drive + "/KALVO/TEMP"); }
    ~EdSession() { std::filesystem::remove_all(drive); }
    ProgramRun run(const std::string& input) {
        return run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive, "KALVO_FRONTEND=stream"}, input);
    }
};

TEST(EdSession, TypeSaveLoadAndFindTheTextAgain) {
    EdSession s;
    // Ctrl+V saves as SQ.FTH, Ctrl+X leaves and loads it; the next ed shows
    // the same text, where Ctrl+End and typing go on; Ctrl+Q saves it, and load
    // compiles it again.
    auto run = s.run(std::string("ed\n: sq dup * ;\x16sq\r\x18\n5 sq .\n") +
                     "ed\n\x1b[1;5F\r: cube dup sq * ;\x11\n" + "load\n3 cube .\n");
    EXPECT_EQ(read_file(s.drive + "/SQ.FTH"), ": sq dup * ;\r\n: cube dup sq * ;\r\n");
    EXPECT_NE(run.output.find("(0) 5 sq . 25\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(0) 3 cube . 27\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(EdSession, SaveQuitLoadWithoutAMainFileIsError87AfterLeaving) {
    EdSession s;
    // Buffer 2 gets the file; buffer 1 has none, so load has no main file.
    auto run = s.run(std::string("ed\n\x1bOQ") + "x\x16two\r\x18\n1 2 + .\n");
    EXPECT_EQ(read_file(s.drive + "/TWO.FTH"), "x\r\n");
    EXPECT_NE(run.output.find("QUILLET main file not specified"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(0) 1 2 + . 3\n"), std::string::npos) << run.output;
}

TEST(EdSession, AnErrorInAFileOfABufferOffersTheEditorAtItsPlace) {
    EdSession s;
    // The file's second line fails at "nosuch" (line 2, column 7); Enter at
    // the offer opens the editor there, where X goes in front of the word.
    auto run = s.run(std::string("ed\n1 2 + .\r: bad nosuch ;\x16" "bad\r\x18") + "\rX\x11\n4 5 + .\n");
    EXPECT_NE(run.output.find("File: BAD.FTH  Line: 2  Col: 7"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nPress (CR) to edit file or (ESC) to return to interpret "), std::string::npos)
        << run.output;
    EXPECT_EQ(read_file(s.drive + "/BAD.FTH"), "1 2 + .\r\n: bad Xnosuch ;\r\n");
    EXPECT_NE(run.output.find("(0) 4 5 + . 9\n"), std::string::npos) << run.output;
}

TEST(EdSession, EscapeAtTheOfferReturnsToTheInterpreterAndOtherKeysAreIgnored) {
    EdSession s;
    // "x" and "q" at the offer do nothing; Escape goes back to the prompt,
    // where the next line runs: the editor was never shown, so the file and
    // the buffer stay as they were.
    auto run = s.run(std::string("ed\n: bad nosuch ;\x16" "bad\r\x18") + "xq\x1b\x1b" "4 5 + .\n");
    EXPECT_NE(run.output.find("\nPress (CR) to edit file or (ESC) to return to interpret "), std::string::npos)
        << run.output;
    EXPECT_EQ(read_file(s.drive + "/BAD.FTH"), ": bad nosuch ;\r\n");
    EXPECT_NE(run.output.find("(0) 4 5 + . 9\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("QUILLET", run.output.find("Press (CR)")), std::string::npos) << run.output;
}

TEST(EdSession, AnErrorInAFileNoBufferHoldsOffersNothing) {
    EdSession s;
    std::ofstream(s.drive + "/OTHER.FTH", std::ios::binary) << "nosuch\r\n";
    auto run = s.run("s\" OTHER\" \"load\n4 5 + .\n");
    EXPECT_NE(run.output.find("nosuch : Word not found"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Press (CR)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(0) 4 5 + . 9\n"), std::string::npos) << run.output;
}

}  // namespace
