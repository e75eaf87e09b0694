// A booted system and a small driver of the compiler's words for the tests:
// it cuts a source line into tokens the way the interpreter does (in place,
// ParsePos at the NUL after each token, so that `:` takes its name from the
// same line) and hands each token to the words under test, to a number, or
// to a word of the dictionary. Tokens it does not know fail the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/colon_words.h"
#include "compiler/definition_state.h"
#include "compiler/primitives.h"
#include "kernel/word_records.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "tests/support/system_boot.h"

namespace kalvo::testing {

using Bytes = std::vector<uint8_t>;
using Stack = std::vector<int32_t>;

// A routine written by one of the generators of the table, placed as the
// image would place it: assembled at its load address (the image's unused
// tail, CodeHere bytes in) and copied to the same place in the running copy.
inline uint32_t install_routine(void (*gen)(SystemAsm&)) {
    uint32_t offset = sys.CodeHere;
    auto* load = reinterpret_cast<uint8_t*>(uintptr_t(system_image_address() + offset));
    SystemAsm a(load, 4096);
    gen(a);
    uint32_t size = (uint32_t(a.getSize()) + 3) & ~3u;
    std::memcpy(reinterpret_cast<void*>(uintptr_t(sys.CodeBase + offset)), load, size);
    sys.CodeHere += size;
    return sys.CodeBase + offset;
}

// The target of the call or jump (rel32) whose opcode is at offset `at` of a
// word's code.
inline uint32_t call_target(const WordRecord* w, uint32_t at) {
    uint32_t rel;
    std::memcpy(&rel, reinterpret_cast<const void*>(uintptr_t(w->Code + at + 1)), 4);
    return w->Code + at + 5 + rel;
}

inline void set_switch(BuiltinVariable flag, bool on) { variable_cell(flag) = on ? -1 : 0; }

class CompilerSession {
public:
    CompilerSession() {
        boot({"-m2000"});
        dup_code = install_routine(gen_dup);
        star_code = install_routine(gen_star);
        word_size_code = install_routine(gen_word_size);
        sys.ForthParamSp = sys.ParamStackTop[0];
        sys.ForthReturnSp = sys.ReturnStackTop[0];
        reset_compiler_state();
    }

    // Interprets one line.
    void line(const char* source) {
        // A NUL before the text, and NULs after it.
        std::memset(sys.InputLine, 0, sizeof sys.InputLine);
        std::strncpy(sys.InputLine + 1, source, sizeof sys.InputLine - 3);
        sys.ParsePos = uint32_t(uintptr_t(sys.InputLine));
        while (const char* token = next()) run(token);
    }

    // The parameter stack, deepest first; set_stack replaces it.
    Stack stack() const {
        Stack out;
        for (uint32_t p = sys.ParamStackTop[0] - 4; p >= sys.ForthParamSp; p -= 4)
            out.push_back(*reinterpret_cast<int32_t*>(uintptr_t(p)));
        return out;
    }
    void set_stack(const Stack& cells) {
        sys.ForthParamSp = sys.ParamStackTop[0];
        for (int32_t v : cells) {
            sys.ForthParamSp -= 4;
            *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = v;
        }
    }

    // The newest visible word of that name in the current vocabulary.
    const WordRecord* word(const char* name) const {
        for (int32_t w = voc_record(sys.CurrentVoc)->LastWord; w >= 0; w = word_record(uint32_t(w))->PrevWord) {
            const WordRecord* r = word_record(uint32_t(w));
            if (!(r->Attributes & attr::smudge) && std::strcmp(r->Name, name) == 0) return r;
        }
        return nullptr;
    }
    uint32_t word_offset(const char* name) const {
        return uint32_t(reinterpret_cast<uintptr_t>(word(name)) - sys.NiaArea);
    }
    // A word's code, Size bytes of it.
    Bytes code(const char* name) const {
        const WordRecord* r = word(name);
        if (!r) return {};
        auto* p = reinterpret_cast<const uint8_t*>(uintptr_t(r->Code));
        return Bytes(p, p + r->Size);
    }
    // Runs a word on the stack given, returns the stack it leaves.
    Stack run_word(const char* name, const Stack& input = {}) {
        set_stack(input);
        run_forth(word(name)->Code);
        return stack();
    }

    uint32_t dup_code = 0, star_code = 0, word_size_code = 0;

private:
    const char* next() {
        char* p = reinterpret_cast<char*>(uintptr_t(sys.ParsePos)) + 1;
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) return nullptr;
        char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        *p = 0;
        sys.ParsePos = uint32_t(uintptr_t(p));
        return start;
    }

    void run(const char* token) {
        struct Body {
            const char* name;
            void (*body)();
        };
        static const Body bodies[] = {
            {":", word_colon},         {";", word_semicolon},  {"[", word_left_bracket},
            {"]", word_right_bracket}, {"literal", word_literal}, {"compile", word_compile},
            {"exit", word_exit},       {"[[", word_open_hex},  {"]]", word_close_hex},
            {"?compile", word_query_compile}, {"?execute", word_query_execute},
        };
        for (const Body& b : bodies)
            if (std::strcmp(token, b.name) == 0) return b.body();
        if (std::strcmp(token, "dup") == 0) return run_forth(dup_code);
        if (std::strcmp(token, "*") == 0) return run_forth(star_code);
        if (std::strcmp(token, "WordSize") == 0) return run_forth(word_size_code);
        if (const WordRecord* w = word(token)) {
            if (sys.State == 0xFF && !(w->Attributes & attr::immediate))
                return compile_found_word(word_offset(token));
            return run_forth(w->Code);
        }
        char* end = nullptr;
        long value = std::strtol(token, &end, 0);
        ASSERT_TRUE(end && *end == 0) << "unknown token " << token;
        if (sys.State == 0xFF) return compile_number(int32_t(value));
        sys.ForthParamSp -= 4;
        *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = int32_t(value);
    }
};

}  // namespace kalvo::testing
