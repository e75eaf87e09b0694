// The stack of at most 5 nested load files whose lines the interpreter reads.
//
// Load-file record (88 bytes, one per nesting level):
//   0 Handle(16)  2 Buffer  6 BufPos  10 NextLine  14 FileName[64]
//  78 LineNo  82 LineStart  86 Column(16)
#pragma once
#include <cstdint>

#include "kernel/system_vars.h"

namespace kalvo {

#pragma pack(push, 1)
struct LoadFileRecord {
    uint16_t Handle;
    uint32_t Buffer;
    uint32_t BufPos;
    uint32_t NextLine;
    char FileName[64];
    uint32_t LineNo;
    uint32_t LineStart;
    uint16_t Column;
};
#pragma pack(pop)
static_assert(sizeof(LoadFileRecord) == 88);

constexpr uint32_t load_buffer_chars = 8447;

LoadFileRecord* load_file_record(int level);
// The innermost open file's record, or nullptr.
LoadFileRecord* innermost_load_file();

// Completes a name as "load and the editor's prompts do: ".FTH" unless one
// of the last four characters is a dot; dir$ in front of a name that is not
// absolute, when the result stays under 62 characters. False when the
// result would not fit 63 characters.
constexpr int completed_name_size = 64;
bool complete_name(const char* name, char (&out)[completed_name_size]);

// "load: completes the name, opens the file as the new innermost load file.
void load_file(const char* name);
// The same for a name completed already (at most 63 characters): an editor
// buffer's file, which dir$ must not change.
void load_completed_file(const char* full);

// The next line of the innermost file, NUL-terminated in its buffer; an
// empty line at the end of a file (which closes it). A line ends with CR LF
// or with LF alone; a CR followed by anything else is error 119, reported
// at its line and column.
char* read_load_line();

// Where the innermost file stands, for the error report.
struct LoadPlace {
    char name[64];
    uint32_t line;
    uint32_t column;
};

// Closes every open load file (LoadDepth is left to the caller) and
// returns the innermost one's place. False when none was open.
bool close_all_load_files(LoadPlace& innermost);

}  // namespace kalvo
