// The program as DOS sees it: the program segment prefix with the command
// tail, and the environment block whose tail names the running executable.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Where the prefix and the environment block lie in low memory, then the
// program's own low data: the buffers of its own that a BIOS service must
// read (a DOS program's data lies below 1 MB; this one's does not). The low
// pool starts after them.
constexpr uint32_t psp_linear = 0x10000;
constexpr uint32_t environment_linear = 0x10100;
constexpr uint32_t environment_size = 0x300;
constexpr uint32_t program_low_data_linear = environment_linear + environment_size;
constexpr uint32_t program_low_data_size = 0x100;
constexpr uint32_t process_area_end = program_low_data_linear + program_low_data_size;

// The command tail holds at most 126 characters: a length byte at 0x80, the
// text from 0x81 and the carriage return that ends it, all inside the
// prefix's 256 bytes.
constexpr int command_tail_max = 126;

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the
// process started without, so that no descriptor of its own lands there: a
// closed standard input reads as empty, closed output goes nowhere. Call
// first, before anything opens a descriptor.
void standard_descriptors_init();

// Builds the prefix and the environment from the host arguments: the tail is
// a blank, then the arguments joined by single blanks, cut beyond 126
// characters.
void process_init(int argc, char** argv);

uint32_t psp_address();

// The command tail's length byte and text (not NUL-terminated).
uint8_t command_tail_length();
const char* command_tail_text();

// The running executable's path, as the environment block's tail holds it.
const char* program_path();

// How protected mode was entered, as the extender numbers it (pmode): the
// hosted machine sets it up itself, as from plain real mode, which is 0; 3
// would say under a DPMI host, where a Ctrl-Break is dropped instead of
// raised.
constexpr int32_t extender_mode = 0;

}  // namespace kalvo::platform
