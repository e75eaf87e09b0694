// ed in the running program, typed through the stream front end: a new
// file typed, saved, loaded with Save-Quit-Load, its word run; the text
// there again at the next ed; the interpreter's session going on after.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
