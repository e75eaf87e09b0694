/*
 * Turns lines of text into action: each token is looked up, then executed, compiled or converted
 * to a value. The main loop fetches one line at a time, from the innermost load file if one is
 * open and otherwise from the console, and passes its tokens on in order. sys.State chooses
 * between running and compiling, while the skip, comment and hex states are tested before any
 * dictionary lookup. Parameter-stack overflow is checked after words run and values are pushed,
 * not inside them.
 */
#include "system/interpreter.h"

#include "compiler/automatic_words.h"
#include "compiler/codegen.h"
#include "compiler/defining_words.h"
#include "compiler/tier_hooks.h"
#include "console/console_output.h"
#include "console/line_editor.h"
#include "console/number_conversion.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary.h"
#include "input/load_files.h"
#include "input/scanner.h"
#include "kernel/builtin_variables.h"
#include "kernel/config_block.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "platform/frontends/console_frontend.h"
#include "platform/frontends/piped_lines.h"
#include "strings/string_defining_words.h"
#include "system/bye_words.h"
#include "system/quit.h"

namespace kalvo {
namespace {

constexpr uint8_t console_line_max = 255;
// Piped input tells of longer lines.
static_assert(console_line_max == platform::line_editor_max);

bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Prompt: "ok " or "(" depth ") ", the depth in decimal whatever base is.
void print_prompt() {
    int32_t& update_cursor = variable_cell(var_UpdateCursor);
    int32_t saved = update_cursor;
    update_cursor = -1;
    // Only the low byte of the variable counts, so a value of 0x100 still selects the depth form.
    if (uint8_t(variable_cell(var_ok))) {
        console_message("ok ");
    } else {
        console_message("(");
        console_print_decimal(int32_t(param_depth()));
        console_message(") ");
    }
    update_cursor = saved;
}

// Offsets are in bytes, so dividing by the record size gives the index into builtin_words; the
// bound keeps later words from reading past that table.
bool builtin_not_implemented(uint32_t word_offset) {
    uint32_t index = word_offset / sizeof(WordRecord);
    return index < uint32_t(builtin_word_count) && is_not_implemented(builtin_words[index]);
}

void push_value(int32_t value) {
    if (sys.State) {
        if (tier::hooks.number_seen) tier::hooks.number_seen(value);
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
    // A lone quote (n = 1) is refused, and so are more than four characters, which would not fit
    // 32 bits. For 'AB, n is 3 and the value becomes 0x4142.
    if (n < 2 || n > 5) return false;
    uint32_t v = 0;
    for (int i = 1; i < n; ++i) v = (v << 8) | uint8_t(token[i]);
    value = int32_t(v);
    return true;
}

void hex_mode_token(char* token) {
    if (same_text(token, "]]")) {
        uint32_t code, offset;
        if (find_word(token, code, offset)) execute_word(code);
        return;
    }
    int32_t value;
    if (!convert_number(token, 16, value)) raise_error_text(err_hex_number, token);
    // The value's size, not the number of digits typed, picks the width: 12 emits one byte, 1234
    // two and 12345 four.
    uint32_t v = uint32_t(value);
    if (v < 0x100) emit_byte(uint8_t(v));
    else if (v < 0x10000) emit_word(uint16_t(v));
    else emit_dword(v);
}

void found_word(char* token, uint32_t code, uint32_t offset) {
    const WordRecord* w = word_record(offset);
    uint8_t a = w->Attributes;
    if (sys.State && tier::hooks.word_seen) tier::hooks.word_seen(offset);
    // Defining words are settled before the immediate test, so while compiling they go to
    // local_build whatever their other attributes are.
    if (a & attr::defining) {
        if (builtin_not_implemented(offset)) raise_error_text(err_not_implemented, w->Name);
        check_string_definition(offset);
        if (sys.State) return local_build(offset);
        apply_defining_word(offset);
        check_overflow();
        return;
    }
    if (sys.State && !(a & attr::immediate)) {
        compile_found_word(offset);
        return;
    }
    // Only immediate words or an interpreting state get this far, so a run-time word without the
    // immediate attribute would be executed outside compiled code.
    if ((a & attr::run_time) && !(a & attr::immediate)) raise_error_text(err_run_time_executed, w->Name);
    (void)token;
    execute_word(code);
}

// The order decides ambiguous tokens: numbers come before vocabulary names, so in base 16 a
// vocabulary called ADD is hidden by the number 0xADD. The 0x prefix is tried after the current
// base and always reads hexadecimal.
void not_found(char* token) {
    if (sys.State && compile_automatic_reference(token)) return tier::notify(tier::hooks.unknown_seen);
    int32_t value;
    uint32_t base = uint32_t(variable_cell(var_base));
    if (convert_number(token, base, value)) return push_value(value);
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
    // Inside a comment only the two parentheses still reach the dictionary; everything else is
    // dropped.
    if (sys.CommentDepth && !same_text(token, "(") && !same_text(token, ")")) return;
    if (sys.HexMode) return hex_mode_token(token);
    uint32_t code, offset;
    if (find_word(token, code, offset)) found_word(token, code, offset);
    else not_found(token);
    tier::notify(tier::hooks.token_done);
}

char* next_line() {
    if (sys.LoadDepth) return read_load_line();
    // The banner, the prompt and the echo of the line are no output of the
    // program: the quiet stream leaves them out.
    platform::console_output_is(platform::ConsoleOutput::interaction);
    if (!sys.BannerFlag) {
        print_banner();
        sys.BannerFlag = 0xFF;
    }
    console_cr();
    if (!sys.State) print_prompt();
    _readline(sys.InputLine, console_line_max);
    console_emit(' ');
    platform::console_output_is(platform::ConsoleOutput::program);
    return sys.InputLine;
}

}  // namespace

void execute_word(uint32_t code) {
    run_forth(code);
    check_overflow();
}

void interpret_tokens(char* line) {
    start_line(line);
    while (char* token = next_token()) interpret_token(token);
}

void interpret_line() {
    if (turnkey_flag()) word_bye();
    reset_threads();
    // Skipping lasts to the end of one line, whereas CommentDepth and HexMode are left alone here
    // and so carry over to the next.
    sys.SkipLine = 0;
    interpret_tokens(next_line());
}

void interpret() {
    for (;;) interpret_line();
}

}  // namespace kalvo
