// The help file \KALVO\KALVO.HLP as use and using? read it. Start-up opens
// it (HelpHandle) and keeps its index in memory (HelpIndex); one text at a
// time is read into the page area (HelpPage).
//
// Index: 1000 entries of 37 bytes, each a u32 file offset and a name field
// of 33 bytes (the name, NUL-terminated); the first entry whose name field
// begins with FF FF FF FF ends it. A text runs up to a NUL, NUL included at
// most one page; its first byte 0x15 makes it a reference to the entry
// named by the rest.
#pragma once
#include <cstdint>

#include "kernel/system_vars.h"

namespace kalvo {

constexpr uint32_t help_index_entries = 1000;
constexpr uint32_t help_entry_size = 37;
constexpr uint32_t help_index_size = help_index_entries * help_entry_size;  // 37000
constexpr uint32_t help_name_field = 33;                                    // 32 characters and the NUL
constexpr uint32_t help_page_size = 4096;

constexpr uint8_t help_line_break = 0x14;
constexpr uint8_t help_indent_mark = 0x10;
constexpr uint8_t help_reference_mark = 0x15;

// The file offset of name's text, first entry first, names compared without
// regard to letter case; false when the index has no such entry. An index
// without its end mark is searched to its last entry, and a name field
// without its NUL matches no name.
bool help_index_find(const char* name, uint32_t& offset);

enum class HelpText {
    loaded,     // the page area holds a text with its NUL
    unreadable, // the seek or the read failed
    unended,    // the bytes read hold no NUL
};

// Reads the page at offset (fewer bytes at the end of the file) into the
// page area.
HelpText help_load_page(uint32_t offset);

// The page area.
inline const char* help_page() { return reinterpret_cast<const char*>(uintptr_t(sys.HelpPage)); }

}  // namespace kalvo
