// The names of the buffers' files: completion of a typed name, the short
// name, the check that one file is not open in two buffers, and the search
// of a buffer by its file (the error path's offer to edit).
#pragma once
#include <cstdint>

#include "input/load_files.h"

namespace kalvo::editor {

using CompletedName = char[completed_name_size];

// Two names alike but for the letter case of a..z.
bool same_ignoring_case(const char* a, const char* b);

// The part after the last "\" or "/".
const char* short_name_of(const char* name);

// Completes a typed name ("load's rule). False, with "FileName is invalid or
// not found." shown, when the result or its last part does not fit the
// record's fields.
bool complete_file_name(const char* typed, CompletedName& out);

// True, with "A file can't be open twice." shown, when the short name of
// name is (letter case aside) that of a buffer other than buffer except.
bool open_twice(const char* name, int except);

// Stores name, upper-cased, as buffer k's file name and its last part as the
// short name.
void set_buffer_file_name(int k, const char* name);

// The buffer whose file name equals name, letter case aside; -1 for none.
int buffer_of_file(const char* name);

}  // namespace kalvo::editor
