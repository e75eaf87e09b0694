#include "tools/help_file.h"

#include <cstring>

#include "files/file_primitives.h"

namespace kalvo {
namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// field is a name field of the index: it matches only when its NUL comes
// within the field.
bool field_names(const char* field, const char* name) {
    for (uint32_t i = 0; i < help_name_field; ++i) {
        if (folded(field[i]) != folded(name[i])) return false;
        if (field[i] == '\0') return true;
    }
    return false;
}

}  // namespace

bool help_index_find(const char* name, uint32_t& offset) {
    const char* index = reinterpret_cast<const char*>(uintptr_t(sys.HelpIndex));
    for (uint32_t i = 0; i < help_index_entries; ++i) {
        const char* entry = index + i * help_entry_size;
        const char* field = entry + 4;
        if (std::memcmp(field, "\xFF\xFF\xFF\xFF", 4) == 0) return false;
        if (field_names(field, name)) {
            std::memcpy(&offset, entry, 4);
            return true;
        }
    }
    return false;
}

HelpText help_load_page(uint32_t offset) {
    // A file offset is unsigned; DOS's seek takes it as a 32-bit distance.
    FileResult sought = file_seek(sys.HelpHandle, 0, int32_t(offset));
    if (sought.carry) return HelpText::unreadable;
    char* page = reinterpret_cast<char*>(uintptr_t(sys.HelpPage));
    FileResult got = file_read(sys.HelpHandle, page, help_page_size);
    if (got.carry) return HelpText::unreadable;
    return std::memchr(page, '\0', got.value) ? HelpText::loaded : HelpText::unended;
}

}  // namespace kalvo
