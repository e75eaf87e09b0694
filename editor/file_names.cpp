/*
 * Checks and stores the names of the buffers' files. Loading and saving pass a typed name through
 * complete_file_name, then open_twice, and give the result to set_buffer_file_name, which fills
 * both name fields of the record. An empty name field marks a buffer without a file, and the
 * searches pass it over.
 */
#include "editor/file_names.h"

#include <cstring>

#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"

namespace kalvo::editor {
namespace {

constexpr uint32_t dos_file_not_found = 2;

// DOS names: only a..z have another case.
char upper_case(uint8_t c) { return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

}  // namespace

bool same_ignoring_case(const char* a, const char* b) {
    // The loop ends with the shorter name; the test after it then holds only if both ended, so
    // "AB" and "abc" differ.
    for (; *a && *b; ++a, ++b)
        if (upper_case(uint8_t(*a)) != upper_case(uint8_t(*b))) return false;
    return *a == *b;
}

const char* short_name_of(const char* name) {
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    return last;
}

bool complete_file_name(const char* typed, CompletedName& out) {
    if (!complete_name(typed, out) || std::strlen(short_name_of(out)) > short_name_max || !*short_name_of(out)) {
        dialogs.show_message(dos_file_not_found);
        return false;
    }
    return true;
}

bool open_twice(const char* name, int except) {
    // Directories play no part here: A\X.TXT and B\X.TXT count as the same file.
    const char* wanted = short_name_of(name);
    for (int k = 0; k < buffer_count; ++k) {
        if (k == except || !buffer(k).short_name[0]) continue;
        if (same_ignoring_case(buffer(k).short_name, wanted)) {
            dialogs.show_message(msg_open_twice);
            return true;
        }
    }
    return false;
}

void set_buffer_file_name(int k, const char* name) {
    BufferRecord& b = buffer(k);
    uint32_t length = uint32_t(strnlen(name, file_name_max));
    for (uint32_t i = 0; i < length; ++i) b.file_name[i] = upper_case(uint8_t(name[i]));
    b.file_name[length] = 0;
    const char* last = short_name_of(b.file_name);
    uint32_t short_length = uint32_t(strnlen(last, short_name_max));
    std::memmove(b.short_name, last, short_length);
    b.short_name[short_length] = 0;
}

int buffer_of_file(const char* name) {
    for (int k = 0; k < buffer_count; ++k)
        if (buffer(k).file_name[0] && same_ignoring_case(buffer(k).file_name, name)) return k;
    return -1;
}

}  // namespace kalvo::editor
