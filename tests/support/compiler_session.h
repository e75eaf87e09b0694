// A booted system for the compiler's tests: lines go through the
// interpreter (interpret_tokens), which finds the words under test in the
// built-in dictionary; helpers read the stack and the code compiled.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/colon_words.h"
#include "compiler/definition_state.h"
#include "compiler/primitives.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "system/interpreter.h"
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

// A value as Forth source: the interpreter refuses -2147483648 in decimal
// (its magnitude is out of range), so the most negative cell is written in
// hex.
inline std::string forth_number(int32_t v) { return v == INT32_MIN ? "0x80000000" : std::to_string(v); }

inline void set_switch(BuiltinVariable flag, bool on) { variable_cell(flag) = on ? -1 : 0; }

class CompilerSession {
public:
    explicit CompilerSession(std::vector<std::string> args = {"-m2000"}) {
        boot(args);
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
        interpret_tokens(sys.InputLine + 1);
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
    // Interprets a line on an empty stack; the stack it left, emptied
    // afterwards.
    Stack run_line(const char* source) {
        set_stack({});
        line(source);
        Stack left = stack();
        set_stack({});
        return left;
    }
    // Runs a word on the stack given, returns the stack it leaves.
    Stack run_word(const char* name, const Stack& input = {}) {
        set_stack(input);
        run_forth(word(name)->Code);
        return stack();
    }

    uint32_t dup_code = 0, star_code = 0, word_size_code = 0;

};

}  // namespace kalvo::testing
