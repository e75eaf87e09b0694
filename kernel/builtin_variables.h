// The built-in variables: the first 38 data records, whose blocks lie at the
// top of the Data Dict Area, record 0 highest. Built-in code reaches variable
// k through the Addr field of record k.
#pragma once
#include <cstdint>

namespace kalvo {

enum BuiltinVariable : int {
    var_MaxNbThreads, var_base, var_DustThreshold, var_pages, var_page_no, var_rows, var_cols,
    var_ScreenBackground, var_UpdateCursor, var_AllotFail, var_ok, var_safe, var_speed,
    var_optimize, var_iarithoverflow, var_chat, var_redefinitions, var_language, var_null_string,
    var_LineSep_string, var_grows, var_gcols, var_gcolors, var_gpages, var_C_StatusLabels,
    var_C_StatusInfos, var_C_NormalText, var_C_SelectedText, var_C_NormHelp, var_C_AltHelp,
    var_C_KeysHelp, var_VideoMode, var_DirectVideo, var_UseTab, var_CommentField,
    var_LinePosAdjust, var_EditKey, var_dir_string,
    builtin_variable_count
};
static_assert(builtin_variable_count == 38);

struct BuiltinVariableInfo {
    const char* word;  // the word that names it
    uint32_t size;
    bool string;       // a string: the word pushes the body, 16 bytes in
};
extern const BuiltinVariableInfo builtin_variable_info[builtin_variable_count];

// 38 records and the zero dword after them.
constexpr uint32_t data_template_size = builtin_variable_count * 16 + 4;

// Builds the template of the data directory's first records (addresses 0,
// word numbers 0 until the dictionary names them).
void build_data_template();
// The word that owns variable k's record.
void set_data_template_word(int k, uint16_t word_number);

// Places the blocks downward from AreaTop, fills the records' addresses,
// copies the template into the Data Directory Area and sets DataUsed,
// DdirUsed, DataLow/DataHigh and StringLow/StringHigh.
void place_builtin_variables();

// The bytes the built-in variables' blocks take at the top of the block.
uint32_t builtin_variables_size();

// The address of variable k's block.
uint32_t variable_block(int k);
inline int32_t& variable_cell(int k) { return *reinterpret_cast<int32_t*>(uintptr_t(variable_block(k))); }

// A switch (?safe, ?optimize, ?chat, ...): on when the first byte of its
// cell is non-zero.
inline bool switch_on(int k) { return *reinterpret_cast<const uint8_t*>(uintptr_t(variable_block(k))) != 0; }

// A string's header and body in a variable's block.
void init_string_variable(int k, uint32_t max_length);

}  // namespace kalvo
