/*
 * Turns a commented Forth source into expectations and holds a session's output against them.
 * parse_transcript reads the markers, split_session cuts the session into one piece of output per
 * line by finding the echoes in order, and check_transcript compares the two by index. The vectors
 * therefore stay the same length, with blank lines keeping their places.
 */
#include "tests/support/transcript.h"

#include <cstdlib>
#include <sstream>

#include "kernel/error_table.h"

namespace kalvo::testing {
namespace {

const char expect_output[] = "\\ expect: ";
const char expect_error[] = "\\ expect error: ";

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \n");
    return s.substr(a, b - a + 1);
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// A prompt at the end of a segment: "(n) " or "ok " after a line feed.
std::string without_trailing_prompts(std::string s) {
    // Strips one prompt line per round, as several can follow each other. "25\n(0) " is trimmed to
    // "25\n(0)"; "(0)" has only digits between its parentheses, so it goes, and "25" is returned
    // in the next round. "()" is too short to count as a prompt.
    for (;;) {
        s = trim(s);
        size_t nl = s.rfind('\n');
        std::string last = s.substr(nl == std::string::npos ? 0 : nl + 1);
        bool prompt = last == "ok" || (last.size() >= 3 && last.front() == '(' && last.back() == ')' &&
                                       last.find_first_not_of("0123456789", 1) == last.size() - 1);
        if (!prompt) return s;
        s = nl == std::string::npos ? "" : s.substr(0, nl);
    }
}

// The report of an error ends with its call trace, then the message line.
bool has_report(const std::string& output) { return output.find("Calls: ") != std::string::npos; }

}  // namespace

std::vector<TranscriptLine> parse_transcript(const std::string& source) {
    std::vector<TranscriptLine> lines;
    std::istringstream in(source);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        TranscriptLine line{++number, text, false, "", 0};
        if (size_t at = text.find(expect_output); at != std::string::npos) {
            line.checks_output = true;
            // sizeof counts the closing zero of the marker, hence the - 1. An empty rest still
            // sets checks_output, so such a line must print nothing.
            line.output = trim(text.substr(at + sizeof expect_output - 1));
        } else if (size_t at = text.find(expect_error); at != std::string::npos) {
            line.error = std::atoi(text.c_str() + at + sizeof expect_error - 1);
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<PrintedLine> split_session(const std::vector<TranscriptLine>& lines, const std::string& session) {
    // Every line is echoed followed by a blank; its output comes next.
    std::vector<size_t> start(lines.size(), std::string::npos), end(lines.size(), std::string::npos);
    size_t cursor = session.find(")\n");  // the end of the banner's "(Lomem free: n)"
    // Skips the two characters ")\n"; without a banner the search starts at the beginning.
    cursor = cursor == std::string::npos ? 0 : cursor + 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (blank(lines[i].text)) continue;
        // Searching from the cursor gives equal lines their own echoes in turn. The added blank
        // keeps "foo" from matching at "foobar". A line that isn't found leaves the cursor alone,
        // so later lines can still be found.
        size_t at = session.find(lines[i].text + " ", cursor);
        if (at == std::string::npos) continue;
        start[i] = at;
        end[i] = at + lines[i].text.size() + 1;
        cursor = end[i];
    }
    std::vector<PrintedLine> printed(lines.size(), PrintedLine{false, ""});
    for (size_t i = 0; i < lines.size(); ++i) {
        if (start[i] == std::string::npos) continue;
        size_t next = session.size();
        // Output runs to the next echo that was found, not simply to the next line's: when an echo
        // is missing, its text falls into the output of the line before.
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (start[j] != std::string::npos) {
                next = start[j];
                break;
            }
        printed[i] = {true, without_trailing_prompts(session.substr(end[i], next - end[i]))};
    }
    return printed;
}

std::vector<std::string> check_transcript(const std::vector<TranscriptLine>& lines, const std::string& session,
                                          int status) {
    std::vector<std::string> failures;
    std::vector<PrintedLine> printed = split_session(lines, session);
    bool errors_expected = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TranscriptLine& line = lines[i];
        std::string where = "line " + std::to_string(line.number) + " (" + line.text + "): ";
        if (blank(line.text)) continue;
        if (!printed[i].found) {
            failures.push_back(where + "its echo is missing");
            continue;
        }
        const std::string& out = printed[i].output;
        if (line.error) {
            errors_expected = true;
            std::string message = error_message(line.error);
            // An empty message would be found in any output, so an error number without a message
            // counts as a failure here.
            if (message.empty() || !has_report(out) || out.find(message) == std::string::npos)
                failures.push_back(where + "expected the report of error " + std::to_string(line.error) + " (" +
                                   message + "), printed \"" + out + "\"");
            continue;
        }
        if (has_report(out)) failures.push_back(where + "unexpected error report \"" + out + "\"");
        else if (line.checks_output && out != line.output)
            failures.push_back(where + "expected \"" + line.output + "\", printed \"" + out + "\"");
    }
    // One expected error or several give the same status, 1. The flag is set only for lines whose
    // echo was found.
    int wanted_status = errors_expected ? 1 : 0;
    if (status != wanted_status)
        failures.push_back("exit status " + std::to_string(status) + ", expected " + std::to_string(wanted_status));
    return failures;
}

}  // namespace kalvo::testing
