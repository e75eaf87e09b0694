// The editor over source files that were compiled: files written to the
// test's drive, loaded through the interpreter (whose "load and the nested
// loads it starts run to their ends), so that the words carry their source
// positions and the cross-reference is filled.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "system/interpreter.h"
#include "tests/support/editor_screen_fixture.h"

namespace kalvo::testing {

class EditorSourceFixture : public EditorScreenFixture {
public:
    using EditorScreenFixture::EditorScreenFixture;

    // Interprets one line at the console, then every line of the files it
    // started loading.
    static void interpret(const std::string& source) {
        uint8_t active = sys.EditorActive;
        sys.EditorActive = 0;
        std::memset(sys.InputLine, 0, sizeof sys.InputLine);
        std::strncpy(sys.InputLine + 1, source.c_str(), sizeof sys.InputLine - 3);
        interpret_tokens(sys.InputLine + 1);
        while (sys.LoadDepth) interpret_line();
        sys.EditorActive = active;
    }
    // The file written and compiled.
    void compile(const std::string& name, const std::vector<std::string>& lines) {
        put(name, text_of_lines(lines));
        interpret("s\" " + name + "\" \"load");
    }

    // The newest word of that name.
    static WordRecord* word(const char* name) {
        for (uint32_t off = sys.NiaUsed; off >= sizeof(WordRecord);) {
            off -= sizeof(WordRecord);
            WordRecord* r = word_record(off);
            if (std::strcmp(r->Name, name) == 0) return r;
        }
        return nullptr;
    }
};

}  // namespace kalvo::testing
