// Applications saved by a session of either edition and run from the shell,
// as their users start them.
#pragma once
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace kalvo::testing {

// A fresh drive with what both editions read at start-up.
std::string fresh_drive();

// An application written by save.exe into a drive of its own, which goes
// with it (an executable is as large as the program it copies).
class SavedApplication {
public:
    // Types source into program (KALVO_BIN or KALVOT_BIN, started with
    // options) on a fresh drive, then `cr n cmdargs$ save.exe .` with the
    // name as the last argument.
    SavedApplication(const std::string& program, const std::string& source,
                     const std::vector<std::string>& options = {}, const std::string& name = "APP.EXE");
    ~SavedApplication();
    SavedApplication(const SavedApplication&) = delete;
    SavedApplication& operator=(const SavedApplication&) = delete;

    // Runs it; KALVO_DRIVE is empty (so unset) unless env names one.
    // input: what standard input holds.
    ProgramRun run(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                   const std::string& input = "") const;

    std::string drive;    // where it was written
    std::string path;     // its host path
    ProgramRun session;   // the saving session (quiet stream)
    long result = 0;      // what save.exe left, or LONG_MIN when the last line printed no number
};

// The saving session's output before the result of save.exe.
std::string before_result(const ProgramRun& session);

}  // namespace kalvo::testing
