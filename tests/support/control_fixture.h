// What the control-structure tests share: the expected code of a definition
// written as pieces (bytes, calls of named built-in words, inline offsets),
// a few machine-code helper words defined without the primitives of other
// families, and the run of a source in a forked child that should end in an
// error.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "compiler/loop_frames.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"

namespace kalvo::testing {

// The running address of a built-in word.
inline uint32_t builtin_code(const char* name) {
    int index = builtin_index(name);
    EXPECT_GE(index, 0) << name;
    return builtin_template_code(index) + sys.RelocDelta;
}

// Expected code, written from the definition's first byte on.
class Expected {
public:
    explicit Expected(uint32_t start) : start_(start) {}

    Expected& bytes(const Bytes& b) {
        code_.insert(code_.end(), b.begin(), b.end());
        return *this;
    }
    Expected& push(int32_t v) {
        return bytes({0x83, 0xEE, 0x04, 0xC7, 0x06}).dword(uint32_t(v));
    }
    // E8 rel32 to a routine's running address.
    Expected& call(uint32_t target) {
        code_.push_back(0xE8);
        return dword(target - (start_ + uint32_t(code_.size()) + 4));
    }
    Expected& call(const char* builtin) { return call(builtin_code(builtin)); }
    Expected& dword(uint32_t v) {
        for (int i = 0; i < 4; ++i) code_.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // An inline offset given as its value.
    Expected& offset(int32_t v) { return dword(uint32_t(v)); }
    // The return and the nops up to the next multiple of 4.
    Bytes end() const {
        Bytes out = code_;
        out.push_back(0xC3);
        while (out.size() % 4) out.push_back(0x90);
        return out;
    }
    uint32_t size() const { return uint32_t(code_.size()); }

private:
    uint32_t start_;
    Bytes code_;
};

inline uint32_t next_definition_start() { return sys.CodeBase + sys.CodeHere; }

// A colon definition whose body is the given machine code.
inline void define_code_word(CompilerSession& s, const char* name, const Bytes& body) {
    s.line((std::string(": ") + name).c_str());
    for (uint8_t b : body) emit_byte(b);
    s.line(";");
}

// plus ( a b -- a+b ): lodsd; add [esi],eax.
// zeq ( x -- flag ): mov eax,[esi]; neg eax; sbb eax,eax; not eax; mov [esi],eax.
inline void define_helper_words(CompilerSession& s) {
    define_code_word(s, "plus", {0xAD, 0x01, 0x06});
    define_code_word(s, "zeq", {0x8B, 0x06, 0xF7, 0xD8, 0x19, 0xC0, 0xF7, 0xD0, 0x89, 0x06});
}

// Emits n nop bytes into the open definition (filler to a jump's limit).
inline void filler(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) emit_byte(0x90);
}

// Interprets the lines in a freshly booted child (the helper words
// defined); the run is expected to end in the error routine.
inline ChildRun run_lines_in_child(const std::vector<std::string>& lines, bool safe = false) {
    return run_in_child([&] {
        CompilerSession s;
        define_helper_words(s);
        set_switch(var_safe, safe);
        for (const std::string& l : lines) s.line(l.c_str());
    });
}

// The message line of the report, from the output of a child.
inline bool reported(const ChildRun& r, const char* message) {
    return !r.returned() && r.output.find(std::string("\n") + message) != std::string::npos;
}

// Each source, run in its own child, ends with the message.
inline void expect_each_reports(const std::vector<std::string>& sources, const char* message, bool safe = false) {
    for (const std::string& source : sources) {
        ChildRun r = run_lines_in_child({source}, safe);
        EXPECT_TRUE(reported(r, message)) << source << " printed " << r.output;
    }
}

}  // namespace kalvo::testing
