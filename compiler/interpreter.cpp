/*
 * Reads lines from the console or the innermost load file, cuts them into tokens in place and acts
 * on each. A token is tried as a word first, then as a number, a vocabulary and a quoted
 * character, before it becomes an error. ParsePos is the shared scan position: words that take a
 * name from the input advance it through the same scanner. State decides whether words and numbers
 * are compiled or executed, while comment and hex mode are tested before any lookup.
 */
#include "compiler/interpreter.h"

#include "compiler/codegen.h"
#include "compiler/load_files.h"
#include "console/console_output.h"
#include "console/line_reader.h"
#include "console/number_conversion.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_setup.h"
#include "dictionary/records.h"
#include "kernel/builtin_variables.h"
#include "kernel/config_block.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/quit.h"
#include "kernel/shutdown.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

constexpr uint32_t console_line_max = 255;

char* parse_pos() { return reinterpret_cast<char*>(uintptr_t(sys.ParsePos)); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Every line ends with two NULs (a console line gets its second one here, a
// load-file line has its CR LF turned into them), so that the scan after a
// token that ran to the end of the line stops at the second.
void start_line(char* line) {
    // One before the line, because each scan starts at ParsePos + 1.
    sys.ParsePos = uint32_t(uintptr_t(line)) - 1;
}

// Prompt: "ok " or "(" depth ") ", the depth in decimal whatever base is.
void print_prompt() {
    int32_t& update_cursor = variable_cell(var_UpdateCursor);
    int32_t saved = update_cursor;
    update_cursor = -1;
    if (uint8_t(variable_cell(var_ok))) {
        console_type("ok ");
    } else {
        console_emit('(');
        console_print_decimal(int32_t(param_depth()));
        console_type(") ");
    }
    update_cursor = saved;
}

// A user word's offset gives an index of at least builtin_word_count, so it is not reported as
// unimplemented.
bool builtin_not_implemented(uint32_t word_offset) {
    uint32_t index = word_offset / sizeof(WordRecord);
    return index < uint32_t(builtin_word_count) && is_not_implemented(builtin_words[index]);
}

void push_value(int32_t value) {
    if (sys.State) {
        compile_number(value);
        return;
    }
    push_param(value);
    check_overflow();
}

// 1 to 4 characters after a quote, the first most significant.
bool character_value(const char* token, int32_t& value) {
    if (token[0] != '\'') return false;
    int n = 0;
    while (token[n]) ++n;
    // The length includes the quote: 'AB has n = 3 and gives 0x41 * 256 + 0x42 = 16706. A lone
    // quote or five characters after it is refused.
    if (n < 2 || n > 5) return false;
    uint32_t v = 0;
    for (int i = 1; i < n; ++i) v = (v << 8) | uint8_t(token[i]);
    value = int32_t(v);
    return true;
}

// Here ]] is the one token looked up as a word; the rest must be hex numbers. The value sets the
// width, not the digits typed: 00FF emits one byte, 100 a 16-bit word, 10000 a dword.
void hex_mode_token(char* token) {
    if (same_text(token, "]]")) {
        uint32_t code, offset;
        if (find_word(token, code, offset)) execute_word(code);
        return;
    }
    int32_t value;
    if (!convert_number(token, 16, value)) raise_error_text(err_hex_number, token);
    uint32_t v = uint32_t(value);
    if (v < 0x100) emit_byte(uint8_t(v));
    else if (v < 0x10000) emit_word(uint16_t(v));
    else emit_dword(v);
}

void found_word(char* token, uint32_t code, uint32_t offset) {
    const WordRecord* w = word_record(offset);
    uint8_t a = w->Attributes;
    // Tested before the immediate flag, so a defining word is refused in compile state even when
    // it is immediate. In execute state the child's header and Creator are in place before the
    // word runs.
    if (a & attr::defining) {
        if (builtin_not_implemented(offset) || sys.State) raise_error_text(err_not_implemented, w->Name);
        uint32_t child = create_header();
        word_record(child)->Creator = offset;
        execute_word(code);
        return;
    }
    if (sys.State && !(a & attr::immediate)) {
        compile_found_word(offset);
        return;
    }
    // A run-time word expects a return address inside compiled code, often with inline data there,
    // which the interpreter's call does not provide.
    if ((a & attr::run_time) && !(a & attr::immediate)) raise_error_text(err_run_time_executed, w->Name);
    (void)token;
    execute_word(code);
}

void not_found(char* token) {
    int32_t value;
    uint32_t base = uint32_t(variable_cell(var_base));
    if (convert_number(token, base, value)) return push_value(value);
    // Tried after the current base has failed, so the prefix gives a hex number whatever base
    // holds.
    if (token[0] == '0' && token[1] == 'x' && convert_number(token + 2, 16, value, token)) return push_value(value);
    uint32_t voc;
    if (find_vocabulary(token, voc)) {
        sys.ContextVoc = voc;
        return;
    }
    if (character_value(token, value)) return push_value(value);
    raise_error_text(err_word_not_found, token);
}

void interpret_token(char* token) {
    if (sys.SkipLine) return;
    // Both parentheses still get through, so that nested comments can change the depth. The depth
    // is not cleared at a new line, unlike SkipLine, so a comment may span lines.
    if (sys.CommentDepth && !same_text(token, "(") && !same_text(token, ")")) return;
    if (sys.HexMode) return hex_mode_token(token);
    uint32_t code, offset;
    if (find_word(token, code, offset)) return found_word(token, code, offset);
    not_found(token);
}

char* next_line() {
    if (sys.LoadDepth) return read_load_line();
    if (!sys.BannerFlag) {
        print_banner();
        sys.BannerFlag = 0xFF;
    }
    console_cr();
    if (!sys.State) print_prompt();
    uint32_t length = read_console_line(sys.InputLine, console_line_max);
    // With a full line of 255 characters this NUL lands at index 256, so InputLine needs 257
    // bytes.
    sys.InputLine[length + 1] = 0;
    console_emit(' ');
    return sys.InputLine;
}

}  // namespace

char* next_token() {
    char* p = parse_pos() + 1;
    // Columns count from 1 and are taken before blanks are skipped.
    if (LoadFileRecord* r = innermost_load_file(); r && r->LineStart <= uint32_t(uintptr_t(p)))
        r->Column = uint16_t(uint32_t(uintptr_t(p)) - r->LineStart + 1);
    while (is_blank(*p)) ++p;
    if (!*p) {
        // The line's end: later scans start at the second NUL and stop.
        sys.ParsePos = uint32_t(uintptr_t(p)) - 1;
        // After trailing blanks p is at the first NUL, and stepping back would find the line's end
        // by way of a blank; ParsePos on the NUL itself makes the next scan start at the second.
        if (p[-1] != 0) sys.ParsePos = uint32_t(uintptr_t(p));
        return nullptr;
    }
    char* token = p;
    while (*p && !is_blank(*p)) ++p;
    *p = 0;
    // The separator is now a NUL, and the next scan starts just after it. The token stays in the
    // line buffer, so its text lasts until that buffer is reused.
    sys.ParsePos = uint32_t(uintptr_t(p));
    return token;
}

char* parse_name() {
    char* name = next_token();
    if (!name) raise_error(err_no_word_name);
    return name;
}

char* current_line_end() {
    char* p = parse_pos() + 1;
    while (*p) ++p;
    return p;
}

void execute_word(uint32_t code) {
    run_forth(code);
    check_overflow();
}

void interpret() {
    for (;;) {
        if (turnkey_flag()) word_bye();
        reset_threads();
        // Cleared for each line, so skipping ends with the line that asked for it.
        sys.SkipLine = 0;
        start_line(next_line());
        while (char* token = next_token()) interpret_token(token);
    }
}

}  // namespace kalvo
