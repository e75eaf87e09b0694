// The built-in words in record order: each vocabulary's words are
// consecutive, and within a vocabulary the attribute classes follow each
// other as the word set lists them. One row per word. A word whose part of
// the system is not built yet is a `todo` row and raises error 124 when run;
// `same` rows are synonyms that share the code of an earlier word; `dev_only`
// rows exist only in the development edition, `runtime_only` rows only in the runtime
// edition.
#include <array>
#include <cstring>

#include "compiler/automatic_words.h"
#include "compiler/colon_words.h"
#include "compiler/compiled_lookups.h"
#include "compiler/control.h"
#include "compiler/defining_words.h"
#include "compiler/local_frame.h"
#include "compiler/primitive_arith_ordinary.h"
#include "compiler/primitive_bits.h"
#include "compiler/primitive_compare.h"
#include "compiler/primitive_logic.h"
#include "compiler/primitive_memory.h"
#include "compiler/primitive_second_stack.h"
#include "compiler/primitive_stack_ordinary.h"
#include "compiler/primitives.h"
#include "compiler/source_words.h"
#include "console/char_case.h"
#include "console/cursor.h"
#include "console/key_table.h"
#include "console/key_words.h"
#include "console/marked_strings.h"
#include "console/number_words.h"
#include "console/output_words.h"
#include "console/pictured_output.h"
#include "console/screen_cells.h"
#include "console/screen_modes.h"
#include "console/screen_pages.h"
#include "console/screen_strings.h"
#include "data/allot_words.h"
#include "data/automatic_release.h"
#include "data/block_move.h"
#include "data/builtin_defining_words.h"
#include "data/data_words.h"
#include "data/dynamic_words.h"
#include "data/flag_words.h"
#include "devices/graphics_words.h"
#include "devices/port_words.h"
#include "devices/region_words.h"
#include "devices/sprite_words.h"
#include "devices/serial_words.h"
#include "files/file_words.h"
#include "files/time_words.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_words.h"
#include "editor/editor_words.h"
#include "editor/word_headers_update.h"
#include "kernel/builtin_variables.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/kernel_words.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/thread_switch.h"
#include "kernel/word_records.h"
#include "strings/string_conversions.h"
#include "strings/string_defining_words.h"
#include "strings/string_input.h"
#include "strings/string_literals.h"
#include "strings/string_machine.h"
#include "strings/string_words.h"
#include "system/bye_words.h"
#include "system/quit.h"
#include "threads/thread_words.h"
#include "tools/code_listing.h"
#include "tools/help_words.h"
#include "tools/memory_dump.h"
#include "tools/stack_display.h"
#include "tools/system_reports.h"
#include "tools/table_listings.h"
#include "tools/trace_manager.h"
#include "tools/word_info.h"
#include "turnkey/save_exe.h"

namespace kalvo {

void gen_not_implemented(SystemAsm& a) {
    // EAX carries the error number to raise_error, as it does for the check failures of the string
    // words. The cast gives mov a plain int, to be encoded as an immediate operand.
    a.mov(Xbyak::util::eax, int(err_not_implemented));
    // A jump, not a call: the return address on top of the machine stack stays that of the word's
    // caller, and no address of this code comes between. In string_machine.cpp a failing check
    // removes its own return address to the same end, so that the error is reported as the calling
    // word's.
    a.jmp_routine(system_routines().raise_error);
}

namespace {

using word_class::ordinary;
using word_class::dual_mode;
using word_class::defining_word;
using word_class::run_time_routine;
using word_class::interactive;
using word_class::variable;
using word_class::dual_constant;

// Which builds contain a row. KALVO_RUNTIME_EDITION selects one of the two at compile time; `both`
// is what the row helpers set, and dev_only and runtime_only narrow it. A row outside the edition
// being built takes no slot in the table, so the words after it move down by one index.
enum class Edition : uint8_t { both, development, runtime };

// A row of the table as written: the word, the editions that have it and,
// for a synonym, the name of the word whose code it shares (resolved to a
// table index below, since indices differ between the editions).
struct Row {
    // The entry as it goes into the final table. The meaning of its last field, param, depends on
    // the kind of row: the record of a variable, the value of a constant, the id of a shared
    // routine or, once resolve_rows has run, the index of a synonym's original. Machine and C++
    // words carry 0 there.
    BuiltinWord word;
    // Read only while the table is being built; it is not copied into the finished entry, which
    // does not tell the edition it was meant for.
    Edition edition;
    // Null unless the row is made by `same`; resolve_rows takes a non-null name as the sign of a
    // synonym. The name must match one of the same vocabulary exactly, upper and lower case
    // included.
    const char* same_as;
};

// A word whose machine code a generator writes into the SystemAsm it is handed. The generator is
// only stored here; nothing is emitted while the table is built. The class comes from the caller
// because such words occur in several: `execute` is ordinary, `dup` dual-mode, `constant` a
// defining word and `rt_do` a run-time routine.
constexpr Row machine(const char* name, Voc voc, uint8_t attributes, CodeGen gen) {
    // The initializers follow the member order of BuiltinWord: name, vocabulary, class, kind,
    // generator, C++ body, param. A change of that struct has to be followed in each helper here.
    return {{name, voc, attributes, Impl::machine, gen, nullptr, 0}, Edition::both, nullptr};
}
// A word that runs a C++ function without arguments, which finds its parameters on the parameter
// stack as the $ words do. Two rows may name the same function and still be independent words:
// `emit` and `pemit` both run word_emit, with no link between them in the table. `same` makes such
// a link, by index.
constexpr Row cxx(const char* name, Voc voc, uint8_t attributes, CxxBody body) {
    return {{name, voc, attributes, Impl::cxx, nullptr, body, 0}, Edition::both, nullptr};
}
// A built-in variable, identified by its record; the class is fixed to `variable`, so no
// attributes are passed. The same record can stand in two rows: var_dir_string is dir$ in the root
// of the runtime edition and dir$ in the editor vocabulary of the development edition.
constexpr Row var(const char* name, Voc voc, BuiltinVariable record) {
    return {{name, voc, variable, Impl::variable, nullptr, nullptr, record}, Edition::both, nullptr};
}
// A word with a fixed value, which is kept in param and known when the program is compiled. Flags
// are -1 for true and 0 for false, as ?KalvoTurnkey, FILLED and NOTFILLED show. The class is left
// to the caller: `Black` is an ordinary word, while `english` belongs to the variable class.
constexpr Row constant(const char* name, Voc voc, uint8_t attributes, int32_t value) {
    return {{name, voc, attributes, Impl::constant, nullptr, nullptr, value}, Edition::both, nullptr};
}
// A root word whose code is one of the shared routines, chosen by id. The class defaults to
// run_time_routine; CtrlBreak_off and CtrlBreak_restore pass `ordinary` instead. The rows
// ?Stack1Param to ?Stack8Param compute their ids as shared_stack_1_param + 0 to + 7, so those
// eight values must stay consecutive, and the cast there turns the int sum back into a
// SharedRoutine.
constexpr Row routine(const char* name, SharedRoutine id, uint8_t attributes = run_time_routine) {
    // The id lands in param, the field that holds a value or a record for other kinds of row; the
    // Impl kind tells which reading applies.
    return {{name, Voc::kalvo, attributes, Impl::routine, nullptr, nullptr, id}, Edition::both, nullptr};
}
// A second name for an earlier word. The -1 in param is a placeholder for the index that
// resolve_rows finds from `original`; generator and body stay null, so the code can be reached
// only through that index. The attributes are the synonym's own and are not taken from the
// original.
constexpr Row same(const char* name, Voc voc, uint8_t attributes, const char* original) {
    return {{name, voc, attributes, Impl::synonym, nullptr, nullptr, -1}, Edition::both, original};
}
// Holds a word's name, vocabulary, class and index while its code is that of gen_not_implemented.
// The kind is Impl::machine, so a synonym can name it like any other machine word: `[if]` shares
// the code of `#if`. Exchanging this helper for `machine` or `cxx` in a row changes neither the
// counts nor the indices.
constexpr Row todo(const char* name, Voc voc, uint8_t attributes) {
    return machine(name, voc, attributes, gen_not_implemented);
}
// Wraps another helper's result and limits the row to the development edition. The row comes in by
// value, so the change touches only the copy that is returned, and constexpr lets the whole
// expression be evaluated inside the initializer of rows.
constexpr Row dev_only(Row r) {
    r.edition = Edition::development;
    return r;
}
// The counterpart of dev_only. Each wrapper overwrites the edition, so of two nested ones the
// outer would decide. It serves the root's dir$, whose twin in the editor vocabulary is dev_only;
// each edition thus has exactly one dir$.
constexpr Row runtime_only(Row r) {
    r.edition = Edition::runtime;
    return r;
}

// The position of a row fixes the word's index, so inserting or moving a row shifts those after
// it. A new row belongs in the block of its vocabulary and class, and the count in
// builtin_vocabularies must grow with it for each edition that has the word; if the development
// edition has it, the total of 615 changes too. A synonym must come after its original. Indices
// differ between the editions: `.S` is 15 in the development edition and 8 in the runtime edition,
// which lacks the seven trace rows before it.
constexpr Row rows[] = {
    // kalvo: ordinary words (0x81)
    cxx("quit", Voc::kalvo, ordinary, word_quit),
    cxx("\"error", Voc::kalvo, ordinary, word_quote_error),
    cxx("?load", Voc::kalvo, ordinary, word_query_load),
    cxx("bye", Voc::kalvo, ordinary, word_bye),
    cxx("(bye)", Voc::kalvo, ordinary, word_paren_bye),
    routine("CtrlBreak_off", shared_ctrl_break_off, ordinary),
    routine("CtrlBreak_restore", shared_ctrl_break_restore, ordinary),
    cxx("KbdFile", Voc::kalvo, ordinary, word_kbd_file),
    dev_only(cxx("trace_page", Voc::kalvo, ordinary, word_trace_page)),
    dev_only(cxx("trace_clear", Voc::kalvo, ordinary, word_trace_clear)),
    dev_only(cxx("trace_begin", Voc::kalvo, ordinary, word_trace_begin)),
    dev_only(cxx("trace_end", Voc::kalvo, ordinary, word_trace_end)),
    dev_only(cxx("trace_.", Voc::kalvo, ordinary, word_trace_dot)),
    dev_only(machine("trace_.S", Voc::kalvo, ordinary, gen_not_implemented)),
    dev_only(cxx("trace_type", Voc::kalvo, ordinary, word_trace_type)),
    cxx(".S", Voc::kalvo, ordinary, word_dot_s),
    machine("NbThreads", Voc::kalvo, ordinary, gen_nb_threads),
    machine("ActiveThread", Voc::kalvo, ordinary, gen_active_thread),
    machine("Yield", Voc::kalvo, ordinary, gen_yield),
    cxx("EndThread", Voc::kalvo, ordinary, word_end_thread),
    cxx("KillThread", Voc::kalvo, ordinary, word_kill_thread),
    cxx("pemit", Voc::kalvo, ordinary, word_emit),
    cxx("ptype", Voc::kalvo, ordinary, word_type),
    cxx("<#", Voc::kalvo, ordinary, word_pictured_begin),
    cxx("#", Voc::kalvo, ordinary, word_pictured_digit),
    cxx("#?", Voc::kalvo, ordinary, word_pictured_digit_or_pad),
    cxx("U#", Voc::kalvo, ordinary, word_pictured_udigit),
    cxx("hold", Voc::kalvo, ordinary, word_hold),
    cxx("hold$", Voc::kalvo, ordinary, word_hold_string),
    cxx("sign", Voc::kalvo, ordinary, word_sign),
    cxx("#S", Voc::kalvo, ordinary, word_pictured_digits),
    cxx("U#S", Voc::kalvo, ordinary, word_pictured_udigits),
    cxx("#>", Voc::kalvo, ordinary, word_pictured_end),
    cxx("<#S>", Voc::kalvo, ordinary, word_pictured_number),
    cxx("number", Voc::kalvo, ordinary, word_number),
    cxx(".", Voc::kalvo, ordinary, word_dot),
    cxx(".R", Voc::kalvo, ordinary, word_dot_r),
    cxx(".L", Voc::kalvo, ordinary, word_dot_l),
    cxx("U.", Voc::kalvo, ordinary, word_u_dot),
    cxx("H.", Voc::kalvo, ordinary, word_h_dot),
    cxx("02H.", Voc::kalvo, ordinary, word_hex2_dot),
    cxx("04H.", Voc::kalvo, ordinary, word_hex4_dot),
    cxx("08H.", Voc::kalvo, ordinary, word_hex8_dot),
    cxx("?compile", Voc::kalvo, ordinary, word_query_compile),
    cxx("?execute", Voc::kalvo, ordinary, word_query_execute),
    machine("execute", Voc::kalvo, ordinary, gen_execute),
    cxx("words", Voc::kalvo, ordinary, word_words),
    cxx("xwords", Voc::kalvo, ordinary, word_xwords),
    dev_only(cxx("vocs", Voc::kalvo, ordinary, word_vocs)),
    machine("current", Voc::kalvo, ordinary, gen_current),
    dev_only(cxx("update", Voc::kalvo, ordinary, word_update)),
    machine("?turnkey", Voc::kalvo, ordinary, gen_turnkey_query),
    constant("?KalvoTurnkey", Voc::kalvo, ordinary, KALVO_RUNTIME_EDITION ? -1 : 0),
    cxx("#cmdargs", Voc::kalvo, ordinary, word_cmdargs_count),
    cxx("cmdargs$", Voc::kalvo, ordinary, word_cmdargs_string),
    machine("i", Voc::kalvo, ordinary, gen_loop_index_i),
    machine("j", Voc::kalvo, ordinary, gen_loop_index_j),
    machine("k", Voc::kalvo, ordinary, gen_loop_index_k),
    machine("l", Voc::kalvo, ordinary, gen_loop_index_l),
    machine("m", Voc::kalvo, ordinary, gen_loop_index_m),
    machine("depth", Voc::kalvo, ordinary, gen_depth),
    machine("drops", Voc::kalvo, ordinary, gen_drops),
    machine("ddup", Voc::kalvo, ordinary, gen_ddup),
    machine("pick", Voc::kalvo, ordinary, gen_pick),
    machine("dswap", Voc::kalvo, ordinary, gen_dswap),
    machine("tuck", Voc::kalvo, ordinary, gen_tuck),
    machine("rot", Voc::kalvo, ordinary, gen_rot),
    machine("-rot", Voc::kalvo, ordinary, gen_minus_rot),
    machine("roll", Voc::kalvo, ordinary, gen_roll),
    machine("-roll", Voc::kalvo, ordinary, gen_minus_roll),
    machine(">r", Voc::kalvo, ordinary, gen_to_r),
    machine("r>", Voc::kalvo, ordinary, gen_r_from),
    machine("r", Voc::kalvo, ordinary, gen_r_fetch),
    machine("rdup", Voc::kalvo, ordinary, gen_rdup),
    machine("rswap", Voc::kalvo, ordinary, gen_rswap),
    machine("rdrop", Voc::kalvo, ordinary, gen_rdrop),
    machine("runder", Voc::kalvo, ordinary, gen_runder),
    machine("rbelow", Voc::kalvo, ordinary, gen_rbelow),
    machine("rover", Voc::kalvo, ordinary, gen_rover),
    machine("rabove", Voc::kalvo, ordinary, gen_rabove),
    machine("rrot", Voc::kalvo, ordinary, gen_rrot),
    machine("r-rot", Voc::kalvo, ordinary, gen_r_minus_rot),
    machine("/mod", Voc::kalvo, ordinary, gen_slash_mod),
    machine("mod", Voc::kalvo, ordinary, gen_mod),
    machine("*/", Voc::kalvo, ordinary, gen_star_slash),
    machine("*/mod", Voc::kalvo, ordinary, gen_star_slash_mod),
    machine("abs", Voc::kalvo, ordinary, gen_abs),
    machine("shl", Voc::kalvo, ordinary, gen_shl),
    machine("shr", Voc::kalvo, ordinary, gen_shr),
    machine("SetBit", Voc::kalvo, ordinary, gen_set_bit),
    machine("ResetBit", Voc::kalvo, ordinary, gen_reset_bit),
    machine("ComplBit", Voc::kalvo, ordinary, gen_complement_bit),
    machine("GetBit", Voc::kalvo, ordinary, gen_get_bit),
    machine("rnd", Voc::kalvo, ordinary, gen_rnd),
    dev_only(cxx(".voc", Voc::kalvo, ordinary, word_dot_voc)),
    dev_only(cxx(".nia", Voc::kalvo, ordinary, word_dot_nia)),
    dev_only(cxx(".cda", Voc::kalvo, ordinary, word_dot_cda)),
    dev_only(cxx(".ddir", Voc::kalvo, ordinary, word_dot_ddir)),
    dev_only(cxx(".cref", Voc::kalvo, ordinary, word_dot_cref)),
    dev_only(cxx(".which", Voc::kalvo, ordinary, word_dot_which)),
    cxx("dump", Voc::kalvo, ordinary, word_dump),
    machine("(bmove)", Voc::kalvo, ordinary, gen_bmove_unchecked),
    same("(cmove)", Voc::kalvo, ordinary, "(bmove)"),
    machine("bmove", Voc::kalvo, ordinary, gen_bmove),
    same("cmove", Voc::kalvo, ordinary, "bmove"),
    machine("fill", Voc::kalvo, ordinary, gen_fill),
    machine("memfree", Voc::kalvo, ordinary, gen_memfree),
    machine("[@]", Voc::kalvo, ordinary, gen_bracket_fetch),
    machine("(@)", Voc::kalvo, ordinary, gen_paren_fetch),
    machine("[C@]", Voc::kalvo, ordinary, gen_bracket_c_fetch),
    machine("(C@)", Voc::kalvo, ordinary, gen_paren_c_fetch),
    machine("[W@]", Voc::kalvo, ordinary, gen_bracket_w_fetch),
    machine("(W@)", Voc::kalvo, ordinary, gen_paren_w_fetch),
    machine("(!)", Voc::kalvo, ordinary, gen_paren_store),
    machine("(C!)", Voc::kalvo, ordinary, gen_paren_c_store),
    machine("(W!)", Voc::kalvo, ordinary, gen_paren_w_store),
    machine("*!", Voc::kalvo, ordinary, gen_star_store),
    machine("/!", Voc::kalvo, ordinary, gen_slash_store),
    cxx("?", Voc::kalvo, ordinary, word_query),
    cxx("C?", Voc::kalvo, ordinary, word_c_query),
    cxx("W?", Voc::kalvo, ordinary, word_w_query),
    cxx("dynamic", Voc::kalvo, ordinary, word_dynamic),
    machine("DataSalvage", Voc::kalvo, ordinary, gen_data_salvage),
    cxx("dust", Voc::kalvo, ordinary, word_dust),
    cxx("emit", Voc::kalvo, ordinary, word_emit),
    cxx("cr", Voc::kalvo, ordinary, word_cr),
    cxx("space", Voc::kalvo, ordinary, word_space),
    cxx("spaces", Voc::kalvo, ordinary, word_spaces),
    cxx("?AltKey", Voc::kalvo, ordinary, word_alt_key),
    cxx("?CtrlKey", Voc::kalvo, ordinary, word_ctrl_key),
    cxx("?ShiftKey", Voc::kalvo, ordinary, word_shift_key),
    cxx("key", Voc::kalvo, ordinary, word_key),
    cxx("?key", Voc::kalvo, ordinary, word_key_query),
    cxx("KeyIndice", Voc::kalvo, ordinary, word_key_indice),
    cxx("?KeyState", Voc::kalvo, ordinary, word_key_state),
    cxx("type", Voc::kalvo, ordinary, word_type),
    cxx("-type", Voc::kalvo, ordinary, word_type_right),
    cxx("type-", Voc::kalvo, ordinary, word_type_left),
    machine("charuppercase", Voc::kalvo, ordinary, gen_char_uppercase),
    machine("charlowercase", Voc::kalvo, ordinary, gen_char_lowercase),
    machine("FileIOStatus", Voc::kalvo, ordinary, gen_file_io_status),
    constant("R/O", Voc::kalvo, ordinary, file_mode_read_only),
    constant("W/O", Voc::kalvo, ordinary, file_mode_write_only),
    constant("R/W", Voc::kalvo, ordinary, file_mode_read_write),
    cxx("Open-File", Voc::kalvo, ordinary, word_open_file),
    cxx("Close-File", Voc::kalvo, ordinary, word_close_file),
    cxx("Emit-File", Voc::kalvo, ordinary, word_emit_file),
    cxx("Write-File", Voc::kalvo, ordinary, word_write_file),
    cxx("Read-File", Voc::kalvo, ordinary, word_read_file),
    cxx("Write-Line", Voc::kalvo, ordinary, word_write_line),
    cxx("Read-Line", Voc::kalvo, ordinary, word_read_line),
    cxx("?eof", Voc::kalvo, ordinary, word_eof),
    cxx("Reposition-File", Voc::kalvo, ordinary, word_reposition_file),
    constant("SeekSet", Voc::kalvo, ordinary, seek_from_start),
    constant("SeekCur", Voc::kalvo, ordinary, seek_from_current),
    constant("SeekEnd", Voc::kalvo, ordinary, seek_from_end),
    cxx("File-Position", Voc::kalvo, ordinary, word_file_position),
    cxx("File-Size", Voc::kalvo, ordinary, word_file_size),
    cxx("Delete-File", Voc::kalvo, ordinary, word_delete_file),
    cxx("?FileExist", Voc::kalvo, ordinary, word_file_exist),
    cxx("GetTime", Voc::kalvo, ordinary, word_get_time),
    cxx("GetDate", Voc::kalvo, ordinary, word_get_date),
    cxx("Time&Date", Voc::kalvo, ordinary, word_time_and_date),
    machine("GetTicks", Voc::kalvo, ordinary, gen_get_ticks),
    cxx("delay", Voc::kalvo, ordinary, word_delay),
    machine("KalvoVersion", Voc::kalvo, ordinary, gen_kalvo_version),
    machine("KalvoDate", Voc::kalvo, ordinary, gen_kalvo_date),
    machine("?String", Voc::kalvo, ordinary, gen_string_query),
    machine("?FixedString", Voc::kalvo, ordinary, gen_fixed_string_query),
    machine("?DynamicString", Voc::kalvo, ordinary, gen_dynamic_string_query),
    machine("$len", Voc::kalvo, ordinary, gen_string_length),
    machine("$mlen", Voc::kalvo, ordinary, gen_string_max_length),
    cxx("$uppercase", Voc::kalvo, ordinary, word_string_uppercase),
    cxx("$lowercase", Voc::kalvo, ordinary, word_string_lowercase),
    machine("$==", Voc::kalvo, ordinary, gen_string_equal),
    cxx("$<", Voc::kalvo, ordinary, word_string_less),
    cxx("$<=", Voc::kalvo, ordinary, word_string_less_equal),
    cxx("$>", Voc::kalvo, ordinary, word_string_greater),
    cxx("$>=", Voc::kalvo, ordinary, word_string_greater_equal),
    machine("$!", Voc::kalvo, ordinary, gen_string_store),
    machine("$add", Voc::kalvo, ordinary, gen_string_add),
    same("$+", Voc::kalvo, ordinary, "$add"),
    machine("add$", Voc::kalvo, ordinary, gen_add_string),
    same("+$", Voc::kalvo, ordinary, "add$"),
    cxx("$replace", Voc::kalvo, ordinary, word_string_replace),
    same("$repl", Voc::kalvo, ordinary, "$replace"),
    cxx("$find", Voc::kalvo, ordinary, word_string_find),
    cxx("$copy", Voc::kalvo, ordinary, word_string_copy),
    cxx("$CopyToChar", Voc::kalvo, ordinary, word_copy_to_char),
    cxx("$CopyChars", Voc::kalvo, ordinary, word_copy_chars),
    cxx("$shrink", Voc::kalvo, ordinary, word_string_shrink),
    cxx("$convnb", Voc::kalvo, ordinary, word_string_convert_number),
    cxx("$searchchr", Voc::kalvo, ordinary, word_string_search_char),
    cxx("$searchstr", Voc::kalvo, ordinary, word_string_search_string),
    cxx("$month", Voc::kalvo, ordinary, word_string_month),
    cxx("$input", Voc::kalvo, ordinary, word_string_input),
    machine("false!", Voc::kalvo, ordinary, gen_false_store),
    machine("true!", Voc::kalvo, ordinary, gen_true_store),
    machine("false?", Voc::kalvo, ordinary, gen_false_query),
    machine("true?", Voc::kalvo, ordinary, gen_true_query),

    // kalvo: dual-mode and compiling words (0x83)
    cxx("WordName$", Voc::kalvo, dual_mode, word_word_name),
    todo("#if", Voc::kalvo, dual_mode),
    same("[if]", Voc::kalvo, dual_mode, "#if"),
    todo("#else", Voc::kalvo, dual_mode),
    same("[else]", Voc::kalvo, dual_mode, "#else"),
    todo("#endif", Voc::kalvo, dual_mode),
    same("[then]", Voc::kalvo, dual_mode, "#endif"),
    cxx("NewThread", Voc::kalvo, dual_mode, word_new_thread),
    cxx("decimal", Voc::kalvo, dual_mode, word_decimal),
    cxx("hex", Voc::kalvo, dual_mode, word_hex),
    cxx(".\"", Voc::kalvo, dual_mode, word_dot_quote),
    cxx("\"", Voc::kalvo, dual_mode, word_string_literal),
    same("c\"", Voc::kalvo, dual_mode, "\""),
    same("s\"", Voc::kalvo, dual_mode, "\""),
    cxx("(", Voc::kalvo, dual_mode, word_open_comment),
    cxx(")", Voc::kalvo, dual_mode, word_close_comment),
    cxx("\\", Voc::kalvo, dual_mode, word_line_comment),
    cxx("build>", Voc::kalvo, dual_mode, word_build),
    same("create", Voc::kalvo, dual_mode, "build>"),
    cxx(":", Voc::kalvo, dual_mode, word_colon),
    cxx(";", Voc::kalvo, dual_mode, word_semicolon),
    cxx("immediate", Voc::kalvo, dual_mode, word_immediate),
    cxx("literal", Voc::kalvo, dual_mode, word_literal),
    cxx("[", Voc::kalvo, dual_mode, word_left_bracket),
    cxx("]", Voc::kalvo, dual_mode, word_right_bracket),
    cxx("compile", Voc::kalvo, dual_mode, word_compile),
    cxx("'", Voc::kalvo, dual_mode, word_tick),
    todo("d'", Voc::kalvo, dual_mode),
    todo("recurse", Voc::kalvo, dual_mode),
    same("myself", Voc::kalvo, dual_mode, "recurse"),
    todo("defer", Voc::kalvo, dual_mode),
    todo("struct", Voc::kalvo, dual_mode),
    todo("endstruct", Voc::kalvo, dual_mode),
    cxx("vocabulary", Voc::kalvo, dual_mode, word_vocabulary),
    cxx("forget", Voc::kalvo, dual_mode, word_forget),
    machine("false", Voc::kalvo, dual_mode, gen_false),
    machine("true", Voc::kalvo, dual_mode, gen_true),
    same("off", Voc::kalvo, dual_mode, "false"),
    same("on", Voc::kalvo, dual_mode, "true"),
    cxx("exit", Voc::kalvo, dual_mode, word_exit),
    cxx("begin", Voc::kalvo, dual_mode, word_begin),
    cxx("again", Voc::kalvo, dual_mode, word_again),
    cxx("until", Voc::kalvo, dual_mode, word_until),
    cxx("if", Voc::kalvo, dual_mode, word_if),
    cxx("else", Voc::kalvo, dual_mode, word_else),
    cxx("endif", Voc::kalvo, dual_mode, word_then),
    same("then", Voc::kalvo, dual_mode, "endif"),
    cxx("times", Voc::kalvo, dual_mode, word_times),
    cxx("endtimes", Voc::kalvo, dual_mode, word_endtimes),
    cxx("do", Voc::kalvo, dual_mode, word_do),
    cxx("when", Voc::kalvo, dual_mode, word_when),
    cxx("notwhen", Voc::kalvo, dual_mode, word_notwhen),
    cxx("enddo", Voc::kalvo, dual_mode, word_enddo),
    same("loop", Voc::kalvo, dual_mode, "enddo"),
    cxx("+enddo", Voc::kalvo, dual_mode, word_plus_enddo),
    same("+loop", Voc::kalvo, dual_mode, "+enddo"),
    cxx("+uenddo", Voc::kalvo, dual_mode, word_plus_uenddo),
    same("+uloop", Voc::kalvo, dual_mode, "+uenddo"),
    cxx("make", Voc::kalvo, dual_mode, word_make),
    cxx("+make", Voc::kalvo, dual_mode, word_plus_make),
    cxx("endmake", Voc::kalvo, dual_mode, word_endmake),
    cxx("while", Voc::kalvo, dual_mode, word_while),
    cxx("repeat", Voc::kalvo, dual_mode, word_repeat),
    cxx("case", Voc::kalvo, dual_mode, word_case),
    cxx("of", Voc::kalvo, dual_mode, word_of),
    cxx("endof", Voc::kalvo, dual_mode, word_endof),
    cxx("tipof", Voc::kalvo, dual_mode, word_tipof),
    cxx("endcase", Voc::kalvo, dual_mode, word_endcase),
    cxx("1loc", Voc::kalvo, dual_mode, word_1loc),
    cxx("2loc", Voc::kalvo, dual_mode, word_2loc),
    cxx("3loc", Voc::kalvo, dual_mode, word_3loc),
    cxx("4loc", Voc::kalvo, dual_mode, word_4loc),
    cxx("@0", Voc::kalvo, dual_mode, word_fetch_local0),
    cxx("@1", Voc::kalvo, dual_mode, word_fetch_local1),
    cxx("@2", Voc::kalvo, dual_mode, word_fetch_local2),
    cxx("@3", Voc::kalvo, dual_mode, word_fetch_local3),
    cxx("!0", Voc::kalvo, dual_mode, word_store_local0),
    cxx("!1", Voc::kalvo, dual_mode, word_store_local1),
    cxx("!2", Voc::kalvo, dual_mode, word_store_local2),
    cxx("!3", Voc::kalvo, dual_mode, word_store_local3),
    cxx("+!0", Voc::kalvo, dual_mode, word_plus_store_local0),
    cxx("+!1", Voc::kalvo, dual_mode, word_plus_store_local1),
    cxx("+!2", Voc::kalvo, dual_mode, word_plus_store_local2),
    cxx("+!3", Voc::kalvo, dual_mode, word_plus_store_local3),
    cxx("loop0", Voc::kalvo, dual_mode, word_loop0),
    cxx("loop1", Voc::kalvo, dual_mode, word_loop1),
    cxx("loop2", Voc::kalvo, dual_mode, word_loop2),
    cxx("loop3", Voc::kalvo, dual_mode, word_loop3),
    cxx("?enought", Voc::kalvo, dual_mode, word_enought),
    machine("drop", Voc::kalvo, dual_mode, gen_drop),
    machine("ddrop", Voc::kalvo, dual_mode, gen_ddrop),
    machine("dup", Voc::kalvo, dual_mode, gen_dup),
    machine("swap", Voc::kalvo, dual_mode, gen_swap),
    machine("over", Voc::kalvo, dual_mode, gen_over),
    machine("under", Voc::kalvo, dual_mode, gen_under),
    same("nip", Voc::kalvo, dual_mode, "under"),
    machine("above", Voc::kalvo, dual_mode, gen_above),
    machine("below", Voc::kalvo, dual_mode, gen_below),
    machine("negate", Voc::kalvo, dual_mode, gen_negate),
    machine("min", Voc::kalvo, dual_mode, gen_min),
    machine("max", Voc::kalvo, dual_mode, gen_max),
    machine("umin", Voc::kalvo, dual_mode, gen_umin),
    machine("umax", Voc::kalvo, dual_mode, gen_umax),
    machine("+", Voc::kalvo, dual_mode, gen_plus),
    machine("-", Voc::kalvo, dual_mode, gen_minus),
    machine("*", Voc::kalvo, dual_mode, gen_star),
    machine("/", Voc::kalvo, dual_mode, gen_slash),
    machine("==", Voc::kalvo, dual_mode, gen_equal),
    same("=", Voc::kalvo, dual_mode, "=="),
    machine("!=", Voc::kalvo, dual_mode, gen_not_equal),
    same("<>", Voc::kalvo, dual_mode, "!="),
    machine("<", Voc::kalvo, dual_mode, gen_less),
    machine("<=", Voc::kalvo, dual_mode, gen_less_equal),
    machine(">", Voc::kalvo, dual_mode, gen_greater),
    machine(">=", Voc::kalvo, dual_mode, gen_greater_equal),
    machine("U<", Voc::kalvo, dual_mode, gen_u_less),
    machine("U<=", Voc::kalvo, dual_mode, gen_u_less_equal),
    machine("U>", Voc::kalvo, dual_mode, gen_u_greater),
    machine("U>=", Voc::kalvo, dual_mode, gen_u_greater_equal),
    machine("and", Voc::kalvo, dual_mode, gen_and),
    machine("or", Voc::kalvo, dual_mode, gen_or),
    machine("xor", Voc::kalvo, dual_mode, gen_xor),
    machine("invert", Voc::kalvo, dual_mode, gen_invert),
    same("not", Voc::kalvo, dual_mode, "invert"),
    machine("@", Voc::kalvo, dual_mode, gen_fetch),
    machine("C@", Voc::kalvo, dual_mode, gen_c_fetch),
    machine("W@", Voc::kalvo, dual_mode, gen_w_fetch),
    machine("!", Voc::kalvo, dual_mode, gen_store),
    machine("C!", Voc::kalvo, dual_mode, gen_c_store),
    machine("W!", Voc::kalvo, dual_mode, gen_w_store),
    machine("+!", Voc::kalvo, dual_mode, gen_plus_store),
    machine("-!", Voc::kalvo, dual_mode, gen_minus_store),
    cxx("alloc", Voc::kalvo, dual_mode, word_alloc),
    cxx("free", Voc::kalvo, dual_mode, word_free),
    cxx("allot", Voc::kalvo, dual_mode, word_allot),
    cxx("ballot", Voc::kalvo, dual_mode, word_ballot),
    cxx("wallot", Voc::kalvo, dual_mode, word_wallot),
    cxx("AllotMore", Voc::kalvo, dual_mode, word_allot_more),
    cxx("WAllotMore", Voc::kalvo, dual_mode, word_wallot_more),
    cxx("BAllotMore", Voc::kalvo, dual_mode, word_ballot_more),
    cxx("does>", Voc::kalvo, dual_mode, word_does),
    cxx("[[", Voc::kalvo, dual_mode, word_open_hex),
    cxx("]]", Voc::kalvo, dual_mode, word_close_hex),

    // kalvo: defining words (0x93)
    todo("deferred", Voc::kalvo, defining_word),
    machine("fstring", Voc::kalvo, defining_word, gen_fstring),
    machine("dstring", Voc::kalvo, defining_word, gen_dstring),
    machine("cstring", Voc::kalvo, defining_word, gen_cstring),
    machine("logical", Voc::kalvo, defining_word, gen_logical),
    machine("ilogical", Voc::kalvo, defining_word, gen_ilogical),
    machine("constant", Voc::kalvo, defining_word, gen_constant),
    same("const", Voc::kalvo, defining_word, "constant"),
    machine("iint", Voc::kalvo, defining_word, gen_iint),
    same("iinteger", Voc::kalvo, defining_word, "iint"),
    machine("variable", Voc::kalvo, defining_word, gen_variable),
    same("integer", Voc::kalvo, defining_word, "variable"),
    same("int", Voc::kalvo, defining_word, "variable"),

    // kalvo: run-time routines (0xA9)
    todo("interpret", Voc::kalvo, run_time_routine),
    todo("_readline", Voc::kalvo, run_time_routine),
    todo("_readloadline", Voc::kalvo, run_time_routine),
    routine("?Stack1Param", SharedRoutine(shared_stack_1_param + 0)),
    routine("?Stack2Param", SharedRoutine(shared_stack_1_param + 1)),
    routine("?Stack3Param", SharedRoutine(shared_stack_1_param + 2)),
    routine("?Stack4Param", SharedRoutine(shared_stack_1_param + 3)),
    routine("?Stack5Param", SharedRoutine(shared_stack_1_param + 4)),
    routine("?Stack6Param", SharedRoutine(shared_stack_1_param + 5)),
    routine("?Stack7Param", SharedRoutine(shared_stack_1_param + 6)),
    routine("?Stack8Param", SharedRoutine(shared_stack_1_param + 7)),
    routine("?StackOverflow", shared_stack_overflow),
    cxx("rt_NewThread", Voc::kalvo, run_time_routine, word_rt_new_thread),
    cxx("rt_.\"", Voc::kalvo, run_time_routine, word_rt_dot_quote),
    machine("rt_\"", Voc::kalvo, run_time_routine, gen_rt_string),
    todo("rt_build>", Voc::kalvo, run_time_routine),
    todo("rt_LocalBuild>", Voc::kalvo, run_time_routine),
    machine("rt_DynVarNotAll", Voc::kalvo, run_time_routine, gen_rt_dyn_var_not_all),
    machine("rt_isDynVarAlAll", Voc::kalvo, run_time_routine, gen_rt_is_dyn_var_al_all),
    machine("rt_times", Voc::kalvo, run_time_routine, gen_rt_times),
    machine("rt_endtimes", Voc::kalvo, run_time_routine, gen_rt_endtimes),
    machine("rt_do", Voc::kalvo, run_time_routine, gen_rt_do),
    machine("rt_when", Voc::kalvo, run_time_routine, gen_rt_when),
    machine("rt_notwhen", Voc::kalvo, run_time_routine, gen_rt_notwhen),
    machine("rt_enddo", Voc::kalvo, run_time_routine, gen_rt_enddo),
    machine("rt_+enddo", Voc::kalvo, run_time_routine, gen_rt_plus_enddo),
    machine("rt_+uenddo", Voc::kalvo, run_time_routine, gen_rt_plus_uenddo),
    machine("rt_make", Voc::kalvo, run_time_routine, gen_rt_make),
    machine("rt_+make", Voc::kalvo, run_time_routine, gen_rt_plus_make),
    machine("rt_endmake", Voc::kalvo, run_time_routine, gen_rt_endmake),
    machine("rt_case", Voc::kalvo, run_time_routine, gen_rt_case),
    machine("rt_of", Voc::kalvo, run_time_routine, gen_rt_of),
    machine("rt_endcase", Voc::kalvo, run_time_routine, gen_rt_endcase),
    machine("rt_?enought", Voc::kalvo, run_time_routine, gen_rt_enought),
    same("rt_stackoverflow?", Voc::kalvo, run_time_routine, "?StackOverflow"),
    cxx("rt_allot", Voc::kalvo, run_time_routine, word_rt_allot),
    cxx("rt_ballot", Voc::kalvo, run_time_routine, word_rt_ballot),
    cxx("rt_wallot", Voc::kalvo, run_time_routine, word_rt_wallot),
    cxx("rt_AllotMore", Voc::kalvo, run_time_routine, word_rt_allot_more),
    cxx("rt_WAllotMore", Voc::kalvo, run_time_routine, word_rt_wallot_more),
    cxx("rt_BAllotMore", Voc::kalvo, run_time_routine, word_rt_ballot_more),
    cxx("rt_does>", Voc::kalvo, run_time_routine, word_rt_does),
    machine("rt_AutoVar", Voc::kalvo, run_time_routine, gen_rt_auto_var),
    cxx("rt_FreeAutolVar", Voc::kalvo, run_time_routine, word_rt_free_autol_var),
    cxx("UnAllot", Voc::kalvo, run_time_routine, word_unallot),
    todo("charin", Voc::kalvo, run_time_routine),

    // kalvo: interactive-only words (0xA1)
    cxx("save.exe", Voc::kalvo, interactive, word_save_exe),
    cxx("infos", Voc::kalvo, interactive, word_infos),
    dev_only(cxx("mem", Voc::kalvo, interactive, word_mem)),
    dev_only(cxx("limits", Voc::kalvo, interactive, word_limits)),
    cxx("pmode", Voc::kalvo, interactive, word_pmode),
    cxx("\"load", Voc::kalvo, interactive, word_quote_load),
    dev_only(cxx("load", Voc::kalvo, interactive, word_load_main_file)),
    dev_only(cxx("ed", Voc::kalvo, interactive, word_ed)),
    dev_only(cxx("use", Voc::kalvo, interactive, word_use)),
    dev_only(cxx("using?", Voc::kalvo, interactive, word_using_query)),
    dev_only(cxx("winf", Voc::kalvo, interactive, word_winf)),
    cxx(".dump", Voc::kalvo, interactive, word_dot_dump),
    dev_only(cxx(".dis", Voc::kalvo, interactive, word_dot_dis)),

    // kalvo: variables, values and constants (0x01)
    var("?ok", Voc::kalvo, var_ok),
    var("?safe", Voc::kalvo, var_safe),
    var("?speed", Voc::kalvo, var_speed),
    var("?optimize", Voc::kalvo, var_optimize),
    var("?iarithoverflow", Voc::kalvo, var_iarithoverflow),
    var("?chat", Voc::kalvo, var_chat),
    var("?redefinitions", Voc::kalvo, var_redefinitions),
    var("language", Voc::kalvo, var_language),
    constant("english", Voc::kalvo, variable, 0),
    constant("french", Voc::kalvo, variable, 1),
    machine("MaxNbThreads", Voc::kalvo, variable, gen_max_nb_threads),
    var("base", Voc::kalvo, var_base),
    var("?AllotFail", Voc::kalvo, var_AllotFail),
    var("DustThreshold", Voc::kalvo, var_DustThreshold),
    var("LineSep$", Voc::kalvo, var_LineSep_string),
    var("null$", Voc::kalvo, var_null_string),

    // kalvo: dual-mode constant (0x03)
    machine("WordSize", Voc::kalvo, dual_constant, gen_word_size),
    // Without the editor vocabulary, dir$ lives in the root.
    runtime_only(var("dir$", Voc::kalvo, var_dir_string)),

    // editor: variables, values and constants (0x01)
    dev_only(var("C_StatusLabels", Voc::editor, var_C_StatusLabels)),
    dev_only(var("C_StatusInfos", Voc::editor, var_C_StatusInfos)),
    dev_only(var("C_NormalText", Voc::editor, var_C_NormalText)),
    dev_only(var("C_SelectedText", Voc::editor, var_C_SelectedText)),
    dev_only(var("C_NormHelp", Voc::editor, var_C_NormHelp)),
    dev_only(var("C_AltHelp", Voc::editor, var_C_AltHelp)),
    dev_only(var("C_KeysHelp", Voc::editor, var_C_KeysHelp)),
    dev_only(var("VideoMode", Voc::editor, var_VideoMode)),
    dev_only(var("?DirectVideo", Voc::editor, var_DirectVideo)),
    dev_only(var("?UseTab", Voc::editor, var_UseTab)),
    dev_only(var("CommentField", Voc::editor, var_CommentField)),
    dev_only(var("LinePosAdjust", Voc::editor, var_LinePosAdjust)),
    dev_only(var("dir$", Voc::editor, var_dir_string)),
    dev_only(var("EditKey", Voc::editor, var_EditKey)),

    // screen: ordinary words (0x81)
    cxx("SetVideoMode", Voc::screen, ordinary, word_set_video_mode),
    cxx("page>", Voc::screen, ordinary, word_show_page),
    cxx(">page", Voc::screen, ordinary, word_select_page),
    cxx("cursor", Voc::screen, ordinary, word_cursor),
    cxx("gotoXY", Voc::screen, ordinary, word_goto_xy),
    cxx("gotoX", Voc::screen, ordinary, word_goto_x),
    cxx("gotoY", Voc::screen, ordinary, word_goto_y),
    cxx("whereXY", Voc::screen, ordinary, word_where_xy),
    cxx("whereX", Voc::screen, ordinary, word_where_x),
    cxx("whereY", Voc::screen, ordinary, word_where_y),
    machine("BackForeGround", Voc::screen, ordinary, gen_back_fore_ground),
    cxx("@xychar", Voc::screen, ordinary, word_fetch_xychar),
    cxx("@xyachar", Voc::screen, ordinary, word_fetch_xyachar),
    cxx("!xychar", Voc::screen, ordinary, word_store_xychar),
    cxx("!xyachar", Voc::screen, ordinary, word_store_xyachar),
    cxx("!xynchar", Voc::screen, ordinary, word_store_xynchar),
    cxx("!xynachar", Voc::screen, ordinary, word_store_xynachar),
    cxx("AttrCls", Voc::screen, ordinary, word_attr_cls),
    cxx("cls", Voc::screen, ordinary, word_cls),
    cxx("!string", Voc::screen, ordinary, word_store_string),
    cxx("!astring", Voc::screen, ordinary, word_store_astring),
    cxx("!xystring", Voc::screen, ordinary, word_store_xystring),
    cxx("!xyastring", Voc::screen, ordinary, word_store_xyastring),
    cxx(">xylstring_char", Voc::screen, ordinary, word_marked_separator),
    cxx(">xylstring_attr", Voc::screen, ordinary, word_marked_attribute),
    cxx("!xylstring", Voc::screen, ordinary, word_store_xylstring),
    cxx("clrline", Voc::screen, ordinary, word_clrline),
    cxx("aclrline", Voc::screen, ordinary, word_aclrline),
    cxx("clreol", Voc::screen, ordinary, word_clreol),
    cxx("aclreol", Voc::screen, ordinary, word_aclreol),
    cxx("loadcharset_8x8", Voc::screen, ordinary, word_load_font_8x8),
    cxx("loadcharset_8x14", Voc::screen, ordinary, word_load_font_8x14),
    cxx("loadcharset_8x16", Voc::screen, ordinary, word_load_font_8x16),
    constant("Black", Voc::screen, ordinary, 0),
    constant("Blue", Voc::screen, ordinary, 1),
    constant("Green", Voc::screen, ordinary, 2),
    constant("Cyan", Voc::screen, ordinary, 3),
    constant("Red", Voc::screen, ordinary, 4),
    constant("Magenta", Voc::screen, ordinary, 5),
    constant("Brown", Voc::screen, ordinary, 6),
    constant("LightGray", Voc::screen, ordinary, 7),
    constant("DarkGray", Voc::screen, ordinary, 8),
    constant("LightBlue", Voc::screen, ordinary, 9),
    constant("LightGreen", Voc::screen, ordinary, 10),
    constant("LightCyan", Voc::screen, ordinary, 11),
    constant("LightRed", Voc::screen, ordinary, 12),
    constant("LightMagenta", Voc::screen, ordinary, 13),
    constant("Yellow", Voc::screen, ordinary, 14),
    constant("White", Voc::screen, ordinary, 15),
    cxx("GetVideoMode", Voc::screen, ordinary, word_get_video_mode),

    // screen: variables, values and constants (0x01)
    machine("#pages", Voc::screen, variable, gen_pages_value),
    var("page#", Voc::screen, var_page_no),
    machine("#rows", Voc::screen, variable, gen_rows_value),
    machine("#cols", Voc::screen, variable, gen_cols_value),
    var("ScreenBackground", Voc::screen, var_ScreenBackground),
    var("?UpdateCursor", Voc::screen, var_UpdateCursor),

    // fkeys: ordinary words (0x81)
    constant("Shift-ed", Voc::fkeys, ordinary, shifted_bit),
    constant("Ctrl-ed", Voc::fkeys, ordinary, ctrled_bit),
    constant("Alt-ed", Voc::fkeys, ordinary, alted_bit),
    constant("KeyPad-ed", Voc::fkeys, ordinary, keypad_bit),
    cxx("KEY_INS", Voc::fkeys, ordinary, word_fkey<key_name_ins + 0>),
    cxx("KEY_DEL", Voc::fkeys, ordinary, word_fkey<key_name_ins + 1>),
    cxx("KEY_HOME", Voc::fkeys, ordinary, word_fkey<key_name_ins + 2>),
    cxx("KEY_END", Voc::fkeys, ordinary, word_fkey<key_name_ins + 3>),
    cxx("KEY_PGUP", Voc::fkeys, ordinary, word_fkey<key_name_ins + 4>),
    cxx("KEY_PGDN", Voc::fkeys, ordinary, word_fkey<key_name_ins + 5>),
    cxx("KEY_UP", Voc::fkeys, ordinary, word_fkey<key_name_ins + 6>),
    cxx("KEY_DOWN", Voc::fkeys, ordinary, word_fkey<key_name_ins + 7>),
    cxx("KEY_LEFT", Voc::fkeys, ordinary, word_fkey<key_name_ins + 8>),
    cxx("KEY_RIGHT", Voc::fkeys, ordinary, word_fkey<key_name_ins + 9>),
    cxx("KEY_ESC", Voc::fkeys, ordinary, word_fkey<key_name_ins + 10>),
    cxx("KEY_+", Voc::fkeys, ordinary, word_fkey<key_name_ins + 11>),
    cxx("KEY_-", Voc::fkeys, ordinary, word_fkey<key_name_ins + 12>),
    cxx("KEY_ALT_A", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 0>),
    cxx("KEY_ALT_Z", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 1>),
    cxx("KEY_ALT_E", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 2>),
    cxx("KEY_ALT_R", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 3>),
    cxx("KEY_ALT_T", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 4>),
    cxx("KEY_ALT_Y", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 5>),
    cxx("KEY_ALT_U", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 6>),
    cxx("KEY_ALT_I", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 7>),
    cxx("KEY_ALT_O", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 8>),
    cxx("KEY_ALT_P", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 9>),
    cxx("KEY_ALT_Q", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 10>),
    cxx("KEY_ALT_S", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 11>),
    cxx("KEY_ALT_D", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 12>),
    cxx("KEY_ALT_F", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 13>),
    cxx("KEY_ALT_G", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 14>),
    cxx("KEY_ALT_H", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 15>),
    cxx("KEY_ALT_J", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 16>),
    cxx("KEY_ALT_K", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 17>),
    cxx("KEY_ALT_L", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 18>),
    cxx("KEY_ALT_M", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 19>),
    cxx("KEY_ALT_W", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 20>),
    cxx("KEY_ALT_X", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 21>),
    cxx("KEY_ALT_C", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 22>),
    cxx("KEY_ALT_V", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 23>),
    cxx("KEY_ALT_B", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 24>),
    cxx("KEY_ALT_N", Voc::fkeys, ordinary, word_fkey_alt<key_name_alt_a + 25>),
    cxx("KEY_F1", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 0>),
    cxx("KEY_F2", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 1>),
    cxx("KEY_F3", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 2>),
    cxx("KEY_F4", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 3>),
    cxx("KEY_F5", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 4>),
    cxx("KEY_F6", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 5>),
    cxx("KEY_F7", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 6>),
    cxx("KEY_F8", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 7>),
    cxx("KEY_F9", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 8>),
    cxx("KEY_F10", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 9>),
    cxx("KEY_F11", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 10>),
    cxx("KEY_F12", Voc::fkeys, ordinary, word_fkey<key_name_f1 + 11>),

    // serial: ordinary words (0x81)
    cxx("SerialOpen", Voc::serial, ordinary, word_serial_declared<6>),
    cxx("SerialClose", Voc::serial, ordinary, word_serial_declared<1>),
    constant("NONEPARITY", Voc::serial, ordinary, serial_none_parity),
    constant("ODDPARITY", Voc::serial, ordinary, serial_odd_parity),
    constant("EVENPARITY", Voc::serial, ordinary, serial_even_parity),
    cxx("SerialParam", Voc::serial, ordinary, word_serial_declared<6>),
    cxx("SerialIn", Voc::serial, ordinary, word_serial_declared<1>),
    cxx("SerialIn?", Voc::serial, ordinary, word_serial_declared<1>),
    cxx("SerialDefPacket", Voc::serial, ordinary, word_serial_declared<6>),
    cxx("SerialPackets?", Voc::serial, ordinary, word_serial_declared<2>),
    cxx("SerialPacketRead", Voc::serial, ordinary, word_serial_declared<2>),
    cxx("SerialRead", Voc::serial, ordinary, word_serial_declared<3>),
    cxx("SerialFlushIn", Voc::serial, ordinary, word_serial_declared<1>),
    cxx("SerialOut", Voc::serial, ordinary, word_serial_declared<2>),
    cxx("SerialWrite", Voc::serial, ordinary, word_serial_declared<3>),
    cxx("SerialFlushOut", Voc::serial, ordinary, word_serial_declared<1>),

    // serial: interactive-only words (0xA1)
    cxx("SerialAbort", Voc::serial, interactive, word_serial_declared<1>),

    // portio: ordinary words (0x81)
    cxx("in", Voc::portio, ordinary, word_in),
    cxx("out", Voc::portio, ordinary, word_out),
    cxx("win", Voc::portio, ordinary, word_win),
    cxx("wout", Voc::portio, ordinary, word_wout),
    cxx("cin", Voc::portio, ordinary, word_cin),
    cxx("cout", Voc::portio, ordinary, word_cout),

    // graphics: ordinary words (0x81)
    cxx("clear", Voc::graphics, ordinary, word_clear),
    cxx("SelectGPage", Voc::graphics, ordinary, word_select_gpage),
    cxx("clip", Voc::graphics, ordinary, word_clip),
    cxx("SetPixel", Voc::graphics, ordinary, word_set_pixel),
    cxx("GetPixel", Voc::graphics, ordinary, word_get_pixel),
    cxx("line", Voc::graphics, ordinary, word_line),
    cxx("hline", Voc::graphics, ordinary, word_hline),
    cxx("vline", Voc::graphics, ordinary, word_vline),
    cxx("box", Voc::graphics, ordinary, word_box),
    cxx("GetVideo", Voc::graphics, ordinary, word_get_video),
    cxx("PutVideo", Voc::graphics, ordinary, word_put_video),
    cxx(">color_sprite", Voc::graphics, ordinary, word_to_color_sprite),
    cxx(">sprite", Voc::graphics, ordinary, word_to_sprite),
    cxx("init_sprite", Voc::graphics, ordinary, word_init_sprite),
    cxx("draw_sprite", Voc::graphics, ordinary, word_draw_sprite),
    cxx("320x200x16", Voc::graphics, ordinary, word_graphics_mode<0>),
    cxx("640x200x16", Voc::graphics, ordinary, word_graphics_mode<1>),
    cxx("640x350x4", Voc::graphics, ordinary, word_graphics_mode<2>),
    cxx("640x350x16", Voc::graphics, ordinary, word_graphics_mode<3>),
    cxx("640x480x2", Voc::graphics, ordinary, word_graphics_mode<4>),
    cxx("640x480x16", Voc::graphics, ordinary, word_graphics_mode<5>),
    cxx("320x200x256", Voc::graphics, ordinary, word_graphics_mode<6>),
    cxx("800x600x16", Voc::graphics, ordinary, word_800x600x16),

    // graphics: defining words (0x93)
    machine("VideoRegion", Voc::graphics, defining_word, gen_video_region),
    machine("sprite", Voc::graphics, defining_word, gen_sprite),

    // graphics: variables, values and constants (0x01)
    machine("#grows", Voc::graphics, variable, gen_grows_value),
    machine("#gcols", Voc::graphics, variable, gen_gcols_value),
    machine("#gcolors", Voc::graphics, variable, gen_gcolors_value),
    machine("#gpages", Voc::graphics, variable, gen_gpages_value),
    constant("NOTFILLED", Voc::graphics, variable, 0),
    constant("FILLED", Voc::graphics, variable, -1),
    cxx("gmode_copy", Voc::graphics, variable, word_gmode<gmode_copy>),
    cxx("gmode_xor", Voc::graphics, variable, word_gmode<gmode_xor>),
    cxx("gmode_and", Voc::graphics, variable, word_gmode<gmode_and>),
    cxx("gmode_or", Voc::graphics, variable, word_gmode<gmode_or>),
};

// The one test of whether a row is part of this build. rows_in_this_edition and resolve_rows both
// rely on it, so the size of the array and the number of entries written to it agree.
constexpr bool in_this_edition(const Row& r) {
    if (r.edition == Edition::both) return true;
    // The row is for one edition only: compare whether that is the runtime edition with whether
    // this build is. For a development row the left side is false, so the result is true when
    // KALVO_RUNTIME_EDITION is 0 and false when it is 1. The conversion to bool makes any non-zero
    // setting count as true.
    return (r.edition == Edition::runtime) == bool(KALVO_RUNTIME_EDITION);
}

// Supplies the size of the std::array in resolve_rows, so it must be usable in a constant
// expression. The rows above give 615 in the development edition and 579 in the runtime edition:
// 23 root words and 14 editor words fewer, one dir$ more.
constexpr int rows_in_this_edition() {
    int n = 0;
    // The bool counts as 0 or 1 in the sum.
    for (const Row& r : rows) n += in_this_edition(r);
    return n;
}

// Compares two names while the compiler builds the table, where std::strcmp cannot be used because
// it is not constexpr. builtin_index, which runs in the finished program, uses strcmp; both tell
// upper from lower case.
constexpr bool same_name(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop ends at the first difference or at the end of a. In the first case the two
    // characters differ; in the second they are equal only if b ends there too. For `int` and
    // `integer` it stops after three characters with a NUL against an `e`, so a name that is
    // merely the beginning of another does not match.
    return *a == *b;
}

// This edition's words, with each synonym pointing at the index of the word
// whose code it shares. A synonym of an unknown or later word stops the
// compilation here.
constexpr std::array<BuiltinWord, rows_in_this_edition()> resolve_rows() {
    // The braces value-initialize all entries, which gives the constant evaluation a defined array
    // to write into and read back. After the loop none of these blank entries is left, since the
    // size counts the same rows.
    std::array<BuiltinWord, rows_in_this_edition()> table{};
    // The next free index and also the number of words already placed; the search for an original
    // uses it as its limit.
    int n = 0;
    // Rows are taken in the order in which they are written, and this is what makes the table's
    // indices follow the record order.
    for (const Row& r : rows) {
        // Left out before any index is given, so the table has no gaps and the indices in param
        // count only words of this edition.
        if (!in_this_edition(r)) continue;
        // A copy, because rows is constant and a synonym's param has to change.
        BuiltinWord w = r.word;
        // Rows of the other kinds pass through unchanged; their param already has its final value.
        if (r.same_as) {
            // Valid indices start at 0, so -1 can stand for not found.
            int original = -1;
            // Only the words already placed are searched, so an original that comes later is not
            // found and synonyms cannot form a circle. The vocabulary must agree as well as the
            // name. The scan goes on after a match: if two words of the vocabulary had that name,
            // the later one would be taken.
            for (int j = 0; j < n; ++j)
                if (table[j].voc == w.voc && same_name(table[j].name, r.same_as)) original = j;
            // A throw reached during constant evaluation is a compile error, so this test costs
            // the finished program nothing. It also catches an original that one edition lacks: a
            // synonym meant for both editions of a dev_only word would pass in the development
            // edition and stop the build of the runtime edition.
            if (original < 0) throw "a synonym names no earlier word of its vocabulary";
            // A synonym of a synonym goes straight to the word that has the code. One step is
            // enough, since the entry found has itself passed through here and its param names a
            // word that is no synonym. If `int` were written as a synonym of `integer`, it would
            // still get the index of `variable`.
            if (table[original].impl == Impl::synonym) original = table[original].param;
            // Replaces the -1 set by `same`. `(cmove)`, for instance, gets the index of `(bmove)`:
            // 101 in the development edition and 86 in the runtime edition, where 15 earlier rows
            // are left out.
            w.param = original;
        }
        // Written only after the search, so a synonym that names itself does not find its own
        // entry and is refused.
        table[n++] = w;
    }
    return table;
}

// Declaring the result constexpr makes the compiler run resolve_rows: a synonym without an
// original stops the build, and the program starts with the table complete, so no start-up order
// has to be kept. The table has static storage and can therefore be handed out by pointer below.
constexpr auto table = resolve_rows();

// Counts entries of the finished table, not the rows, so words of the other edition are already
// gone. It serves the assertions below. It looks at the vocabulary alone: a word placed among
// those of another vocabulary gives the same count, so keeping each vocabulary together rests on
// the order of the rows.
constexpr int words_of(Voc voc) {
    int n = 0;
    for (const BuiltinWord& w : table) n += w.voc == voc;
    return n;
}

}  // namespace

// The table as it is seen outside the unnamed namespace: a pointer to the first of
// builtin_word_count entries. A plain pointer hides the array type, whose size differs between the
// editions. The entries are constant and last for the whole run.
const BuiltinWord* const builtin_words = table.data();
// Signed, like the indices in param and the result of builtin_index, so that loops over the table
// need no mixed comparison.
const int builtin_word_count = int(table.size());
// Refuses a table longer than max_word_records when the program is compiled. Equality is allowed,
// but the built-in words alone would then reach that limit.
static_assert(table.size() <= max_word_records);

// The runtime edition has no editor vocabulary and 23 fewer root words, but
// keeps dir$ in the root.
constexpr BuiltinVocabulary builtin_vocabularies[builtin_vocabulary_count] = {
    {"kalvo", KALVO_RUNTIME_EDITION ? 410 : 432},
    {"editor", KALVO_RUNTIME_EDITION ? 0 : 14},
    {"screen", 56},
    {"fkeys", 55},
    {"serial", 17},
    {"portio", 6},
    {"graphics", 35},
};

// Ties the hand-written counts to the rows. The index int(Voc::kalvo) also requires the entries of
// builtin_vocabularies to stand in the order of the Voc enumerators. One more root row for both
// editions gives 433 and 411 words, so both numbers of the entry must be raised; one more dev_only
// row changes 432 alone.
static_assert(words_of(Voc::kalvo) == builtin_vocabularies[int(Voc::kalvo)].words);
// In the runtime edition this compares 0 with 0, because the editor rows are all dev_only. The
// entry itself stays even then, so the vocabularies after it keep their index.
static_assert(words_of(Voc::editor) == builtin_vocabularies[int(Voc::editor)].words);
// Fifty ordinary words and six of the variable class. No screen row depends on the edition, so one
// number serves both.
static_assert(words_of(Voc::screen) == builtin_vocabularies[int(Voc::screen)].words);
// Made up of 4 constants, 13 named keys, 26 Alt letters and 12 function keys. The key rows pass
// consecutive template arguments counted from key_name_ins, key_name_alt_a and key_name_f1, so a
// key is chosen by this number and not by its place; a row put in between needs the right number
// as well.
static_assert(words_of(Voc::fkeys) == builtin_vocabularies[int(Voc::fkeys)].words);
// Sixteen ordinary words and SerialAbort. Several rows share one instance of word_serial_declared,
// such as SerialOpen, SerialParam and SerialDefPacket with the argument 6; they still count
// separately, since each row is an entry of its own.
static_assert(words_of(Voc::serial) == builtin_vocabularies[int(Voc::serial)].words);
static_assert(words_of(Voc::portio) == builtin_vocabularies[int(Voc::portio)].words);
// The 35 are 23 ordinary words, 2 defining words and 10 values. Among the ordinary ones, seven
// mode words pass 0 to 6 to word_graphics_mode, while 800x600x16 has a body of its own.
static_assert(words_of(Voc::graphics) == builtin_vocabularies[int(Voc::graphics)].words);
// The counts for the development edition add up: 432 + 14 + 56 + 55 + 17 + 6 + 35 = 615. Together
// with the assertions above, this also shows that no word lies in a vocabulary outside those
// seven. The first operand makes the test hold in the runtime edition, where the same sum gives
// 579.
static_assert(KALVO_RUNTIME_EDITION || table.size() == 615);

// Finds a built-in word by name and returns its index, in the same numbering as a synonym's param.
// It goes through all vocabularies in table order and returns the first match, unlike
// resolve_rows, which stays within one vocabulary and takes the last. Case counts: `.S` is found,
// `.s` is not. The name must be a NUL-terminated string, since strcmp reads it without a test.
int builtin_index(const char* name) {
    // A plain scan, with up to 615 comparisons in the development edition. A synonym is found
    // under its own index, not its original's: `(cmove)` gives 102 there, and its param leads on
    // to 101.
    for (int i = 0; i < builtin_word_count; ++i)
        if (std::strcmp(builtin_words[i].name, name) == 0) return i;
    // The name belongs to no built-in word of this edition; `trace_page`, for instance, gives -1
    // in the runtime edition. A caller has to test for this before using the result as an index.
    return -1;
}

}  // namespace kalvo
