/*
 * Looks up words and describes them. word_winf prints a word's record and then, for words outside
 * the system, its relations from the two cross-reference indexes. word_dot_which goes the other
 * way, from the address of a compiled call through the call's target to the name of the word
 * holding it. Words are handled as offsets into the word records, and the name handed out lives in
 * a single static string.
 */
#include "tools/word_info.h"

#include <cstring>

#include "console/console_output.h"
#include "console/number_words.h"
#include "dictionary/dictionary.h"
#include "input/scanner.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "tools/cross_reference.h"

namespace kalvo {
namespace {

// The string .which hands out: a header and a name with its NUL.
struct NameString {
    // The header must sit directly before the characters: a string is passed by the address of its
    // first character, and its header is found by stepping back from there.
    StringHeader header;
    char name[name_max + 1];
};
NameString which_string;

// winf's lines of names, wrapped before a name that would reach #cols.
class NameLine {
public:
    // A name counts with its trailing blank. With 80 columns and a width of 70, a name of 9
    // reaches 80 and wraps, making the new width 13; a name of 8 stays on the line.
    void put(const WordRecord& w, uint32_t count) {
        uint32_t length = uint32_t(std::strlen(w.Name));
        if (width_ + length + 1 >= uint32_t(variable_cell(var_cols))) {
            console_type("\r\n   ");
            width_ = indent;
        }
        width_ += length + 1;
        console_type(w.Name);
        if (count != 1) {
            console_emit(':');
            print_signed(int32_t(count));
        }
        console_emit(' ');
    }

private:
    // Must equal the blanks printed after each line break, here and in print_related's headings.
    static constexpr uint32_t indent = 3;
    uint32_t width_ = indent;
};

struct AttributeName {
    uint8_t bit;
    const char* text;
};
constexpr AttributeName attribute_names[] = {
    {attr::system, "  System"},         {attr::immediate, "  Immediate"},
    {attr::macro, "  Macro"},           {attr::run_time, "  Run-time"},
    {attr::not_compilable, "  Not compilable"}, {attr::colon, "  Colon definition"},
    {attr::smudge, "  Smudge"},
};

void print_attributes(uint8_t attributes) {
    console_type("\r\nAttributes:");
    for (const AttributeName& a : attribute_names)
        if (attributes & a.bit) console_type(a.text);
    // Looks at the whole byte, not at what the loop printed, so a set bit without a table row
    // would produce no text at all.
    if (attributes == 0) console_type("  None");
}

// The words that `word` calls (by caller) or that call it, in index order,
// each with its count when it is not 1.
void print_related(uint32_t word, bool calls) {
    bool found;
    // The found flag is not used, because the loop checks each entry itself. It relies on the
    // index order keeping all entries of one word together, starting at p.
    uint32_t p = calls ? find_by_caller(word, 0, found) : find_by_called(word, 0, found);
    NameLine line;
    for (bool first = true; p < sys.CrossRefUsed; ++p, first = false) {
        const CrossRefRecord& r = cross_reference_record(calls ? caller_index(p) : called_index(p));
        if ((calls ? r.caller : r.called) != word) break;
        // Printed with the first match only, so a word without relations gets no heading.
        if (first) console_type(calls ? "\r\nThis word calls : \r\n   " : "\r\nThis word is called by : \r\n   ");
        line.put(*word_record(calls ? r.called : r.caller), r.count);
    }
}

void print_word_info(uint32_t offset) {
    const WordRecord& r = *word_record(offset);
    console_type("\r\n       NIA:  Nb = ");
    print_hex(offset + 44);
    console_type(" (#");
    // Turns the offset into a record number counted from 0.
    print_signed(int32_t(offset / sizeof(WordRecord)));
    console_type(")");
    console_type("   Addr = ");
    print_hex(sys.NiaArea + offset);
    console_type("\r\n      Code:  StartAddr = ");
    print_hex(r.Code);
    console_type("h   EndAddr = ");
    print_hex(r.CodeEnd);
    console_type("h   Size = ");
    print_signed(r.Size);
    if (r.RunTime != 0) {
        console_type("\r\n  Run-time:  Nb = ");
        print_hex(offset + 48);
        console_type("   Addr = ");
        print_hex(r.RunTime);
    }
    console_type("\r\n       Voc:  ");
    console_type(voc_record(r.VocPtr)->Name);
    print_attributes(r.Attributes);
    if (r.Creator != 0) {
        console_type("\r\nWord build by the defining-word: ");
        console_type(word_record(r.Creator)->Name);
    }
    // System words end here, without a user count or relations.
    if (r.Attributes & attr::system) return;
    console_type("\r\nUsers nb:  ");
    print_signed(r.Uses);
    if (!cross_references_present()) return;
    print_related(offset, true);
    print_related(offset, false);
}

}  // namespace

uint32_t word_string_at(uint32_t target) {
    int32_t w = word_containing(target);
    if (w < 0) return 0;
    const char* name = word_record(uint32_t(w))->Name;
    // The cap at name_max leaves room for the NUL in the static buffer, even if the record's name
    // has none.
    uint32_t length = uint32_t(strnlen(name, name_max));
    std::memcpy(which_string.name, name, length);
    which_string.name[length] = 0;
    which_string.header = {length, length, -1, 0, 0};
    return uint32_t(uintptr_t(which_string.name));
}

uint32_t which_word_string(uint32_t call_address) {
    int32_t displacement;
    // The displacement follows the one-byte opcode and may be unaligned, so it is copied out. The
    // opcode itself is not checked.
    std::memcpy(&displacement, reinterpret_cast<const void*>(uintptr_t(call_address + 1)), 4);
    // A call's displacement counts from the next instruction: at 0x1000, a displacement of 0x20
    // gives 0x1025. Negative ones work through unsigned wraparound, so -0x105 gives 0xF00.
    return word_string_at(call_address + 5 + uint32_t(displacement));
}

uint32_t parse_defined_word() {
    const char* name = parse_name();
    uint32_t code, word;
    // raise_error_text must not return here, or callers would go on with an offset that belongs to
    // no word.
    if (!find_word(name, code, word)) raise_error_text(err_word_not_defined, name);
    return word;
}

void word_winf() {
    // Parsed before the base is changed, so an unknown name raises its error with the user's base
    // still in place.
    uint32_t word = parse_defined_word();
    int32_t saved_base = variable_cell(var_base);
    variable_cell(var_base) = 10;
    print_word_info(word);
    variable_cell(var_base) = saved_base;
}

void word_dot_which() {
    check_params(1);
    uint32_t name = which_word_string(uint32_t(param(0)));
    // The result replaces the address in its own cell, so the stack depth stays the same.
    param(0) = name ? int32_t(name) : -1;
}

}  // namespace kalvo
