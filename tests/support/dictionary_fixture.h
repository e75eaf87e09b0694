// A booted system for the dictionary's tests, with helpers that build small
// dictionaries: user words with code, vocabularies, an input line for the
// words that read a name, and the console output of one call.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "dictionary/dictionary.h"
#include "kernel/builtin_variables.h"
#include "kernel/error_table.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "platform/bios/video_bios.h"
#include "platform/dos/dos_files.h"
#include "tests/support/child_run.h"
#include "tests/support/system_boot.h"

namespace kalvo::testing {

// Boots afresh. Each boot opens the help file again: the previous boot's
// handle is closed first, or one test process would run out of handles.
inline void boot_dictionary() {
    if (sys.HelpHandle) platform::dos_close(sys.HelpHandle);
    boot({"-m2000"});
    sys.ForthParamSp = sys.ParamStackTop[0];
    sys.ForthReturnSp = sys.ReturnStackTop[0];
}

// An input line as the scanner takes one: a NUL before the text (where
// ParsePos points, as after a previous token) and NULs after it, so that the
// words that read a name find it.
inline void set_line(const char* text) {
    std::memset(sys.InputLine, 0, sizeof sys.InputLine);
    std::strncpy(sys.InputLine + 1, text, sizeof sys.InputLine - 3);
    sys.ParsePos = uint32_t(uintptr_t(sys.InputLine));
}

// A finished user word with size bytes of code (a ret, then nops), as `:`
// ... `;` leave one: Colon definition, Size and CodeEnd set.
inline uint32_t define(const char* name, uint32_t size = 4) {
    uint32_t w = create_header_named(name);
    WordRecord* r = word_record(w);
    r->Attributes = attr::colon;
    emit_byte(0xC3);
    for (uint32_t i = 1; i < size; ++i) emit_byte(0x90);
    r->Size = uint16_t(size);
    r->CodeEnd = r->Code + size - 1;
    return w;
}

inline uint32_t voc_offset_of(const char* name) {
    for (uint32_t i = 0; i < sys.NbVocs; ++i)
        if (std::strcmp(voc_record(i * sizeof(VocRecord))->Name, name) == 0) return i * sizeof(VocRecord);
    ADD_FAILURE() << "no vocabulary " << name;
    return 0;
}

// The word found along the search order, or -1.
inline int32_t found(const char* name) {
    uint32_t code, word;
    return kalvo::find_word(name, code, word) ? int32_t(word) : -1;
}

// Names of a vocabulary's words, newest first.
inline std::vector<std::string> words_of(uint32_t voc) {
    std::vector<std::string> names;
    for (int32_t w = voc_record(voc)->LastWord; w >= 0; w = word_record(uint32_t(w))->PrevWord)
        names.push_back(word_record(uint32_t(w))->Name);
    return names;
}

inline int32_t end_mark_after_words() {
    return *reinterpret_cast<const int32_t*>(uintptr_t(sys.NiaArea + sys.NiaUsed));
}
inline int32_t end_mark_after_vocabularies() {
    return *reinterpret_cast<const int32_t*>(uintptr_t(sys.VocArea + sys.NbVocs * sizeof(VocRecord)));
}

// What fn printed through the BIOS, CR LF kept.
namespace capture {
inline std::string text;
inline void put(uint8_t ch) { text.push_back(char(ch)); }
}  // namespace capture
template <class Fn>
std::string printed(Fn fn) {
    capture::text.clear();
    platform::video_set_hooks(capture::put, nullptr);
    fn();
    platform::video_set_hooks(nullptr, nullptr);
    return capture::text;
}

// An error's report names the culprit before its message.
inline void expect_error(const ChildRun& run, int number, const std::string& culprit = "") {
    EXPECT_NE(run.status, body_returned) << run.output;
    std::string message = error_message(number);
    ASSERT_FALSE(message.empty()) << number;
    std::string line = culprit.empty() ? message : culprit + " : " + message;
    EXPECT_NE(run.output.find(line), std::string::npos) << "expected \"" << line << "\" in:\n" << run.output;
}

}  // namespace kalvo::testing
