// Write-Line and Read-Line: lines of text separated by LineSep$, which a
// program sets (carriage return and line feed for DOS's text files; it is
// empty after start-up).
#include <cstring>

#include "files/file_words.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"

namespace kalvo {
namespace {

const char* line_separator() {
    return reinterpret_cast<const char*>(uintptr_t(variable_block(var_LineSep_string) + sizeof(StringHeader)));
}

StringHeader* header_of(uint32_t body) { return reinterpret_cast<StringHeader*>(uintptr_t(body - sizeof(StringHeader))); }

struct LineEnd {
    uint32_t length;    // the line's characters
    uint32_t consumed;  // the bytes the line takes from the file
};

// Where the line in data[0 .. count) ends (data[count] is a NUL): at the
// first separator, which is consumed with it; at a separator cut by the
// end of the data, whose matched bytes are consumed; or at a zero byte.
// The search compares byte by byte and starts again one position further
// after a mismatch. An empty separator ends the line at once: 0 bytes.
//
// A zero byte inside the data is consumed too, so that the next line
// starts after it: a line that ended there and consumed nothing would
// come back, empty, from every read after it.
LineEnd find_line_end(const char* data, uint32_t count, const char* separator) {
    size_t separator_length = std::strlen(separator);
    for (uint32_t start = 0;; ++start) {
        uint32_t matched = 0;
        while (matched < separator_length && data[start + matched] == separator[matched]) ++matched;
        if (matched == separator_length) return {start, start + matched};
        uint32_t stop = start + matched;
        if (data[stop] == 0) return {start, stop < count ? stop + 1 : stop};
    }
}

}  // namespace

// An empty part is not written: DOS takes a write of 0 bytes as an order to
// cut the file at the current position, which would lose whatever follows
// a line rewritten in place. With nothing to write at all, the handle is
// still asked for its position, so that one that is not open fails.
void word_write_line() {
    check_params(2);
    uint32_t text = uint32_t(param(0));
    check_string(text);
    uint16_t handle = handle_of(param(1));
    const char* parts[2] = {reinterpret_cast<const char*>(uintptr_t(text)), line_separator()};
    uint32_t lengths[2] = {uint32_t(std::strlen(parts[0])), uint32_t(std::strlen(parts[1]))};
    int32_t total = 0;
    if (lengths[0] == 0 && lengths[1] == 0) {
        FileResult r = file_position(handle);
        total = file_outcome(r.carry ? r : FileResult{false, 0});
    }
    for (int i = 0; i < 2 && total >= 0; ++i) {
        if (lengths[i] == 0) continue;
        int32_t written = file_outcome(file_write(handle, parts[i], lengths[i]));
        total = written < 0 ? -1 : total + written;
    }
    sys.ForthParamSp += 4;
    param(0) = total;
}

void word_read_line() {
    check_params(3);
    uint32_t body = uint32_t(param(1));
    check_string(body);
    StringHeader* header = header_of(body);
    if (header->growth_step != 0) raise_error(err_not_fixed_string);
    // Unsigned: a negative count would be a read of up to 4 GB.
    uint32_t max = uint32_t(param(0));
    if (max > header->max_length) raise_error(err_string_overflow);
    uint16_t handle = handle_of(param(2));
    sys.ForthParamSp += 8;
    char* data = reinterpret_cast<char*>(uintptr_t(body));
    FileResult got = file_read(handle, data, max);
    if (got.carry) {
        param(0) = file_outcome(got);
        return;
    }
    data[got.value] = 0;
    LineEnd end = find_line_end(data, got.value, line_separator());
    set_end_of_file_flag(handle, got.value == 0 ? 0xFF : 0);
    FileResult back = file_seek(handle, seek_from_current, int32_t(end.consumed) - int32_t(got.value));
    if (back.carry) {
        param(0) = file_outcome(back);
        return;
    }
    header->length = end.length;
    data[end.length] = 0;
    param(0) = file_outcome(FileResult{false, end.length});
}

}  // namespace kalvo
