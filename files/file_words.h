// The file words of the root vocabulary, over the file primitives. They
// never raise a file error: a failure gives -1 (or no result) and leaves
// DOS's error code in FileIOStatus. Only their own checks raise: the
// parameter count (97), a name or line that is not a string (7, 107), and
// Read-Line's fixed string (108) and length (111).
#pragma once
#include <cstdint>

#include "files/file_primitives.h"

namespace kalvo {

class SystemAsm;

// The outcome of the last file word: 0 after a success, the DOS error code
// after a failure, DOS's action code (1 opened, 2 created) after an open.
extern uint16_t FileIOStatus;

// The access modes and seek methods, as the constant words give them.
constexpr int32_t file_mode_read_only = 0;   // R/O
constexpr int32_t file_mode_write_only = 1;  // W/O
constexpr int32_t file_mode_read_write = 2;  // R/W
constexpr int32_t seek_from_start = 0;       // SeekSet
constexpr int32_t seek_from_current = 1;     // SeekCur
constexpr int32_t seek_from_end = 2;         // SeekEnd

// The end-of-file flag of a handle: 0xFF once Read-Line read no byte, 0
// after an open, a close or a Read-Line that read some. A handle beyond the
// table has none (0).
uint8_t end_of_file_flag(int32_t handle);
void set_end_of_file_flag(uint16_t handle, uint8_t flag);

// A DOS handle from a cell: DOS takes 16 bits, and a cell beyond them names
// no open handle (rather than one of its low bits).
uint16_t handle_of(int32_t cell);
// Records a primitive's outcome in FileIOStatus and gives the word's
// result: the value, or -1.
int32_t file_outcome(FileResult r);

void gen_file_io_status(SystemAsm& a);  // FileIOStatus ( -- n )
void word_open_file();                  // Open-File ( name mode -- handle )
void word_close_file();                 // Close-File ( handle -- )
void word_emit_file();                  // Emit-File ( handle char -- n )
void word_write_file();                 // Write-File ( handle addr count -- n )
void word_read_file();                  // Read-File ( handle addr count -- n )
void word_write_line();                 // Write-Line ( handle s -- n )
void word_read_line();                  // Read-Line ( handle s max -- n )
void word_eof();                        // ?eof ( handle -- flag )
void word_reposition_file();            // Reposition-File ( handle method offset -- pos )
void word_file_position();              // File-Position ( handle -- pos )
void word_file_size();                  // File-Size ( handle -- size )
void word_delete_file();                // Delete-File ( name -- )
void word_file_exist();                 // ?FileExist ( name -- flag )

}  // namespace kalvo
