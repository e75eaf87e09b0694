/*
 * Builds an application through the program under test and then runs the result. The constructor
 * feeds source and a save line to a session on a fresh drive, then reads the save's result from
 * the last line printed; run() starts the file that session wrote, and the destructor removes the
 * whole drive.
 */
#include "tests/support/saved_application.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace kalvo::testing {

std::string fresh_drive() {
    return make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/STARTUPT.FTH",
                       "KALVO/SHUTDOWN.FTH"});
}

SavedApplication::SavedApplication(const std::string& program, const std::string& source,
                                   const std::vector<std::string>& options, const std::string& name)
    : drive(fresh_drive()), path(drive + "/" + name) {
    std::vector<std::string> args = options;
    args.push_back(name);
    // The name follows the options, so its index counted from 0 is options.size(): with one option
    // the line starts "cr 1 cmdargs$". The cr puts the printed result on a line of its own.
    std::string save = "cr " + std::to_string(options.size()) + " cmdargs$ save.exe .\n";
    session = run_program(program, args, {"KALVO_DRIVE=" + drive, "KALVO_STREAM=quiet"}, source + "\n" + save);
    std::string out = session.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    std::string last = out.substr(out.rfind('\n') + 1);
    char* end = nullptr;
    long value = std::strtol(last.c_str(), &end, 10);
    // strtol stops at once on an empty string with *end == 0, so emptiness needs its own test; "12
    // ok" fails on the rest.
    result = !last.empty() && *end == 0 ? value : LONG_MIN;
}

SavedApplication::~SavedApplication() {
    std::error_code ignored;
    std::filesystem::remove_all(drive, ignored);
}

ProgramRun SavedApplication::run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                 const std::string& input) const {
    std::vector<std::string> settings{"KALVO_DRIVE="};
    settings.insert(settings.end(), env.begin(), env.end());
    return run_program(path, args, settings, input);
}

std::string before_result(const ProgramRun& session) {
    std::string out = session.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    size_t at = out.rfind('\n');
    return at == std::string::npos ? "" : out.substr(0, at);
}

}  // namespace kalvo::testing
