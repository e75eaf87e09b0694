// Forth transcripts: source files whose lines carry their expected results
// as comments, run through the stream front end like a typed session.
//
//   5 sq .          \ expect: 25
//   nosuch          \ expect error: 20
//
// `expect:` is what the line prints (after its echo, up to the next prompt,
// blanks at the ends trimmed); `expect error: n` says the line ends in the
// report of error n, after which the session goes on. Any other line that
// ends in a report fails the transcript.
#pragma once
#include <string>
#include <vector>

namespace kalvo::testing {

struct TranscriptLine {
    int number;          // from 1
    std::string text;    // as typed
    bool checks_output;  // carries `expect:`
    std::string output;  // what it must print
    int error;           // error number of `expect error:`, else 0
};

std::vector<TranscriptLine> parse_transcript(const std::string& source);

// What each line printed: the text between the end of its echo and the
// start of the next line's echo, without the prompts. Lines whose echo is
// not found get an empty output and found = false.
struct PrintedLine {
    bool found;
    std::string output;
};
std::vector<PrintedLine> split_session(const std::vector<TranscriptLine>& lines, const std::string& session);

// The failures of a run of the transcript, one message each; empty when it
// passed. status is the program's exit status.
std::vector<std::string> check_transcript(const std::vector<TranscriptLine>& lines, const std::string& session,
                                          int status);

}  // namespace kalvo::testing
