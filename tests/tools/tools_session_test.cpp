// The tools in the programs: what the runtime edition keeps of them and
// what it leaves out, and the development edition's trace page driven by
// keys from the terminal's stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::run_program;

std::string session(const char* program, const std::string& lines) {
    return run_program(program, {"-m2000"}, {}, lines).output;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ToolsSession, TheRuntimeEditionKeepsTheInspectionWordsItShares) {
    std::string out = session(KALVOT_BIN, ": sq dup * ;\n1 2 .S\n.dump sq\ninfos\npmode .\n");
    EXPECT_TRUE(contains(out, "Stack: 1 2 ")) << out;
    EXPECT_TRUE(contains(out, ": 0000: ")) << out;
    EXPECT_TRUE(contains(out, "\nCode size :       16\nData size :        0")) << out;
    EXPECT_TRUE(contains(out, "pmode . 0")) << out;
    for (const char* word : {"winf", ".voc", ".nia", ".cda", ".ddir", ".cref", ".which", ".dis", "mem", "limits",
                             "trace_begin", "trace_page"}) {
        std::string absent = session(KALVOT_BIN, std::string(word) + "\n");
        EXPECT_TRUE(contains(absent, std::string("\n") + word + " : Word not found and not a number")) << absent;
    }
}

// Keys reach the trace page through the key FIFO: any key draws it again,
// Escape (twice in the stream, which is one Escape) leaves it, and the lines
// after it run.
TEST(ToolsSession, TheTracePageLeavesOnEscape) {
    std::string out = session(KALVO_BIN, "trace_begin 42 trace_. trace_end trace_page\nx\x1b\x1b" "7 6 * .\n");
    EXPECT_TRUE(contains(out, " 42")) << out;
    EXPECT_TRUE(contains(out, "7 6 * . 42")) << out;
}

}  // namespace
