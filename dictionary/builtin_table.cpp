// The built-in words in record order. Each vocabulary's words are
// consecutive; within a vocabulary, the attribute classes follow each other
// as the word set lists them.
#include <cstring>

#include "dictionary/builtin_words.h"
#include "dictionary/records.h"
#include "kernel/builtin_variables.h"
#include "kernel/kernel_words.h"
#include "kernel/shutdown.h"

namespace kalvo {
namespace {

using word_class::ordinary;
using word_class::dual_constant;
using word_class::run_time_routine;

// Only gen is set for a generated word; body stays null and param 0, so impl has to be looked at
// before any of the three is used.
constexpr BuiltinWord machine(const char* name, Voc voc, uint8_t attributes, CodeGen gen) {
    return {name, voc, attributes, Impl::machine, gen, nullptr, 0};
}
constexpr BuiltinWord cxx(const char* name, Voc voc, uint8_t attributes, CxxBody body) {
    return {name, voc, attributes, Impl::cxx, nullptr, body, 0};
}
constexpr BuiltinWord var(const char* name, Voc voc, BuiltinVariable record) {
    return {name, voc, word_class::variable, Impl::variable, nullptr, nullptr, record};
}
// The class is left to the row because constants appear under several: WordSize is dual_constant
// with 4, english is a variable with 0, and ?KalvoTurnkey is ordinary with -1 or 0 by edition.
constexpr BuiltinWord constant(const char* name, Voc voc, uint8_t attributes, int32_t value) {
    return {name, voc, attributes, Impl::constant, nullptr, nullptr, value};
}
constexpr BuiltinWord routine(const char* name, RoutineId id) {
    return {name, Voc::kalvo, run_time_routine, Impl::routine, nullptr, nullptr, id};
}

}  // namespace

// A row's position is its record number: the template builder puts row i at offset i x
// sizeof(WordRecord) and links it to the previous row of the same vocabulary, so inserting a row
// shifts the offsets of the words after it. Rows for Voc::editor must stay inside the #else
// branch, since the runtime edition gives that vocabulary no record; dir$ therefore stands in both
// branches under different vocabularies.
const BuiltinWord builtin_words[] = {
    // kalvo: ordinary words
    cxx("quit", Voc::kalvo, ordinary, word_quit),
    cxx("bye", Voc::kalvo, ordinary, word_bye),
    cxx("(bye)", Voc::kalvo, ordinary, word_paren_bye),
    machine("?turnkey", Voc::kalvo, ordinary, gen_turnkey_query),
    constant("?KalvoTurnkey", Voc::kalvo, ordinary, KALVO_RUNTIME_EDITION ? -1 : 0),
    cxx("#cmdargs", Voc::kalvo, ordinary, word_cmdargs_count),
    cxx("cmdargs$", Voc::kalvo, ordinary, word_cmdargs_string),
    machine("memfree", Voc::kalvo, ordinary, gen_memfree),
    machine("KalvoVersion", Voc::kalvo, ordinary, gen_kalvo_version),
    machine("KalvoDate", Voc::kalvo, ordinary, gen_kalvo_date),
    // kalvo: run-time routines
    routine("?StackOverflow", routine_stack_overflow),
    // kalvo: variables and values
    var("?ok", Voc::kalvo, var_ok),
    var("?safe", Voc::kalvo, var_safe),
    var("?speed", Voc::kalvo, var_speed),
    var("?optimize", Voc::kalvo, var_optimize),
    var("?iarithoverflow", Voc::kalvo, var_iarithoverflow),
    var("?chat", Voc::kalvo, var_chat),
    var("?redefinitions", Voc::kalvo, var_redefinitions),
    var("language", Voc::kalvo, var_language),
    constant("english", Voc::kalvo, word_class::variable, 0),
    constant("french", Voc::kalvo, word_class::variable, 1),
    machine("MaxNbThreads", Voc::kalvo, word_class::variable, gen_max_nb_threads),
    var("base", Voc::kalvo, var_base),
    var("?AllotFail", Voc::kalvo, var_AllotFail),
    var("DustThreshold", Voc::kalvo, var_DustThreshold),
    var("LineSep$", Voc::kalvo, var_LineSep_string),
    var("null$", Voc::kalvo, var_null_string),
    // kalvo: dual-mode constant
    constant("WordSize", Voc::kalvo, dual_constant, 4),
#if KALVO_RUNTIME_EDITION
    // Without the editor vocabulary, dir$ lives in the root.
    var("dir$", Voc::kalvo, var_dir_string),
#else
    // editor
    var("C_StatusLabels", Voc::editor, var_C_StatusLabels),
    var("C_StatusInfos", Voc::editor, var_C_StatusInfos),
    var("C_NormalText", Voc::editor, var_C_NormalText),
    var("C_SelectedText", Voc::editor, var_C_SelectedText),
    var("C_NormHelp", Voc::editor, var_C_NormHelp),
    var("C_AltHelp", Voc::editor, var_C_AltHelp),
    var("C_KeysHelp", Voc::editor, var_C_KeysHelp),
    var("VideoMode", Voc::editor, var_VideoMode),
    var("?DirectVideo", Voc::editor, var_DirectVideo),
    var("?UseTab", Voc::editor, var_UseTab),
    var("CommentField", Voc::editor, var_CommentField),
    var("LinePosAdjust", Voc::editor, var_LinePosAdjust),
    var("dir$", Voc::editor, var_dir_string),
    var("EditKey", Voc::editor, var_EditKey),
#endif
    // screen
    var("#pages", Voc::screen, var_pages),
    var("page#", Voc::screen, var_page_no),
    var("#rows", Voc::screen, var_rows),
    var("#cols", Voc::screen, var_cols),
    var("ScreenBackground", Voc::screen, var_ScreenBackground),
    var("?UpdateCursor", Voc::screen, var_UpdateCursor),
    // graphics
    var("#grows", Voc::graphics, var_grows),
    var("#gcols", Voc::graphics, var_gcols),
    var("#gcolors", Voc::graphics, var_gcolors),
    var("#gpages", Voc::graphics, var_gpages),
};

const int builtin_word_count = int(sizeof builtin_words / sizeof builtin_words[0]);
// The template builder writes one record per row into an array of max_word_records, so a table
// that is too long has to stop the build here.
static_assert(sizeof builtin_words / sizeof builtin_words[0] <= max_word_records);

// Entries follow the order of Voc, whose value serves as the index. kalvo has to come first: the
// first vocabulary record becomes the root and the others take it as father.
const BuiltinVocabulary builtin_vocabularies[builtin_vocabulary_count] = {
    {"kalvo", 432}, {"editor", 14}, {"screen", 56}, {"fkeys", 55},
    {"serial", 17}, {"portio", 6},  {"graphics", 35},
};

// Compares byte for byte, case included, unlike a dictionary search, and returns the first
// matching row. -1 is a normal answer for a word this edition leaves out, such as VideoMode in the
// runtime edition.
int builtin_index(const char* name) {
    for (int i = 0; i < builtin_word_count; ++i)
        if (std::strcmp(builtin_words[i].name, name) == 0) return i;
    return -1;
}

}  // namespace kalvo
