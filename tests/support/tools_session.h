// A booted system for the development tools' tests: lines go through the
// interpreter, and what a line printed is collected.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/interpreter.h"
#include "tests/support/dictionary_fixture.h"

namespace kalvo::testing {

class ToolsSession {
public:
    ToolsSession() { boot_dictionary(); }

    // Interprets one line.
    void line(const char* source) {
        std::memset(sys.InputLine, 0, sizeof sys.InputLine);
        std::strncpy(sys.InputLine + 1, source, sizeof sys.InputLine - 3);
        interpret_tokens(sys.InputLine + 1);
    }
    void line(const std::string& source) { line(source.c_str()); }

    // What a line printed.
    std::string out(const std::string& source) {
        return printed([&] { line(source); });
    }

    // The word found along the search order; fails the test when there is none.
    uint32_t offset(const char* name) const {
        int32_t w = found(name);
        EXPECT_GE(w, 0) << name;
        return uint32_t(w);
    }
    const WordRecord& word(const char* name) const { return *word_record(offset(name)); }
};

// Lines interpreted in a freshly booted child that is expected to end in an
// error.
inline ChildRun lines_in_child(const std::vector<std::string>& lines) {
    return run_in_child([&] {
        ToolsSession s;
        for (const std::string& l : lines) s.line(l);
    });
}

}  // namespace kalvo::testing
