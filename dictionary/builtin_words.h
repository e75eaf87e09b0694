// The table of built-in words: the one place that lists the whole word set,
// in record order, with each word's name, vocabulary, attribute class and
// implementation. Start-up derives the word records and the system's code
// from it.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

enum class Voc : uint8_t { kalvo, editor, screen, fkeys, serial, portio, graphics };
constexpr int builtin_vocabulary_count = 7;

enum class Impl : uint8_t {
    machine,   // code: a generator emits the word's routine
    cxx,       // body: a C++ function reached through a stub
    variable,  // param: the built-in variable's data-record number
    constant,  // param: the value pushed
    routine,   // param: one of the shared system routines (SharedRoutine, kernel/system_code.h)
    synonym,   // param: the table index of the word whose code it shares
};

using CodeGen = void (*)(SystemAsm& a);
using CxxBody = void (*)();

struct BuiltinWord {
    const char* name;
    Voc voc;
    uint8_t attributes;
    Impl impl;
    CodeGen gen;
    CxxBody body;
    int32_t param;
};

// This edition's words in record order (the runtime edition leaves the
// development tools out).
extern const BuiltinWord* const builtin_words;
extern const int builtin_word_count;

// The routine of a word whose own part of the system is not built yet: it
// raises error 124 "not yet implemented".
void gen_not_implemented(SystemAsm& a);
inline bool is_not_implemented(const BuiltinWord& w) {
    return w.impl == Impl::machine && w.gen == &gen_not_implemented;
}

struct BuiltinVocabulary {
    const char* name;
    int words;  // how many words of the table belong to it in this edition (checked when compiled)
};
extern const BuiltinVocabulary builtin_vocabularies[builtin_vocabulary_count];

// Index in the table of a word by exact name, or -1 (for the system's own
// references to its words).
int builtin_index(const char* name);

}  // namespace kalvo
