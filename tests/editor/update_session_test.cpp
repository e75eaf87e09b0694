// update in the running program, through the stream front end: a file with
// a word header opened in the editor, compiled with Save-Quit-Load, its
// header filled by update at the prompt, and saved from the editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

using namespace kalvo::testing;

std::string framed(const std::string& start) { return start + std::string(78 - start.size(), ' ') + "\\"; }

TEST(UpdateSession, AHeaderFilledAtThePromptIsSavedFromTheEditor) {
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    std::filesystem::create_directories(drive + "/KALVO/TEMP");
    std::string rule = "\\ " + std::string(75, '-') + " \\";
    std::string dot = "\xFA";
    std::string header = rule + "\r\n" + framed("\\ " + dot + "      Word : sq") + "\r\n" +
                         framed("\\ " + dot + "     Stack : ( n -- n*n )") + "\r\n" + framed("\\ Description :") +
                         "\r\n" + framed("\\ " + dot) + "\r\n" + framed("\\ " + dot + "   Callers :") + "\r\n" +
                         framed("\\ " + dot + "     Calls :") + "\r\n" + rule + "\r\n";
    std::ofstream(drive + "/H.FTH", std::ios::binary) << header << ": sq dup * ;\r\n: cube dup sq * ;\r\n"
                                                      << ": hyper cube sq sq ;\r\n";
    // Ctrl+L loads H.FTH, Ctrl+X compiles it; update fills the header; ed
    // and Ctrl+Q save it.
    auto run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive, "KALVO_FRONTEND=stream"},
                           "ed\n\x0cH\r\x18\nupdate\ned\n\x11\n3 hyper .\n");
    EXPECT_NE(run.output.find("Analyse H.FTH.   done"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(0) 3 hyper . 531441\n"), std::string::npos) << run.output;
    std::ifstream in(drive + "/H.FTH", std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The save turns runs of blanks into TABs; the lists are as written.
    EXPECT_NE(saved.find("Callers : cube hyper:2"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Calls :"), std::string::npos) << saved;
    EXPECT_EQ(run.status, 0) << run.output;
    std::filesystem::remove_all(drive);
}

}  // namespace
