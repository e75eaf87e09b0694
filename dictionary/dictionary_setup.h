// The built-in dictionary as the image carries it (vocabulary and word
// records with load addresses) and start-up's steps that put it in place.
#pragma once
#include <cstdint>

namespace kalvo {

// Filled while the system's code is generated.
void set_builtin_template_code(int index, uint32_t code, uint32_t code_end);
uint32_t builtin_template_code(int index);
uint32_t builtin_template_code_end(int index);
// A built-in defining word's run-time part (load address).
void set_builtin_template_run_time(int index, uint32_t run_time);
uint32_t builtin_template_run_time(int index);

// Builds the template records from the table of built-in words.
void build_dictionary_templates();

// Each built-in variable's record in the data template names its word.
void name_builtin_variable_records();

// Start-up: allocate the Vocabulary area and copy the built-in vocabulary
// records and the end mark into it.
void install_vocabularies();
// Start-up: allocate the Names Infos Area and copy the built-in word records
// and the end mark -3 into it.
void install_word_records();
// Development edition: each built-in word's Size = CodeEnd - Code + 1.
void set_builtin_code_sizes();
// Relocation walk: per vocabulary from LastWord through PrevWord, count the
// words and add RelocDelta to Code, CodeEnd and a non-zero RunTime.
void relocate_word_records();

// The end marks after the last records in use: -3 after the word records
// (at NiaUsed), -1 after the vocabulary records (at NbVocs x 45). Each area
// has room for its mark after a full set of records.
void write_word_end_mark();
void write_voc_end_mark();

}  // namespace kalvo
