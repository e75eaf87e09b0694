#include "input/load_files.h"

#include <cstring>

#include "console/console_output.h"
#include "files/dos_file_errors.h"
#include "files/file_primitives.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/program_exit.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

// Refills start once the next line begins this far into the buffer, so a
// line of up to 255 characters always fits behind it.
constexpr uint32_t refill_threshold = 8192;
constexpr uint8_t open_read_deny_all = 0x10;
constexpr int name_field = completed_name_size;  // 63 characters and the NUL

// How many bytes each level's buffer holds: a NUL inside a file is not the
// end of the data.
uint32_t buffer_bytes[load_files_max];

char* buffer_of(const LoadFileRecord* r) { return reinterpret_cast<char*>(uintptr_t(r->Buffer)); }


// A line ended by a line feed alone has one byte after its text, and needs
// two NULs: the first character of the next line lends the second, and
// gets it back when that line is read.
struct LentByte {
    uint32_t at;  // its offset in the buffer; 0 when none is lent
    char byte;
};
LentByte lent[load_files_max];

void give_back_lent_byte(LoadFileRecord* r, int level) {
    if (lent[level].at) buffer_of(r)[lent[level].at] = lent[level].byte;
    lent[level].at = 0;
}

// Reads the next block at BufPos + NextLine; NULs inside the text become
// blanks so that the line scan sees only real ends.
void refill(LoadFileRecord* r, int level) {
    FileResult sought = file_seek(r->Handle, 0, int32_t(r->BufPos + r->NextLine));
    if (sought.carry) raise_error_text(file_error_of(sought.value), r->FileName);
    r->BufPos += r->NextLine;
    r->NextLine = 0;
    lent[level].at = 0;
    char* buf = buffer_of(r);
    FileResult got = file_read(r->Handle, buf, load_buffer_chars);
    if (got.carry) raise_error_text(file_error_of(got.value), r->FileName);
    buffer_bytes[level] = got.value;
    for (uint32_t i = 0; i < got.value; ++i)
        if (buf[i] == 0) buf[i] = ' ';
    buf[got.value] = 0;
    if (got.value < load_buffer_chars) buf[got.value + 1] = 0;
}

}  // namespace

bool complete_name(const char* name, char (&out)[completed_name_size]) {
    uint32_t length = uint32_t(std::strlen(name));
    if (length >= name_field) return false;
    std::memcpy(out, name, length + 1);
    bool has_dot = false;
    for (uint32_t i = length >= 4 ? length - 4 : 0; i < length; ++i) has_dot |= out[i] == '.';
    if (!has_dot) {
        if (length + 4 >= name_field) return false;
        std::memcpy(out + length, ".FTH", 5);
        length += 4;
    }
    if (out[0] != '\\' && !(length > 1 && out[1] == ':')) {
        auto* dir = reinterpret_cast<const char*>(uintptr_t(variable_block(var_dir_string) + sizeof(StringHeader)));
        uint32_t dir_length = uint32_t(std::strlen(dir));
        if (dir_length && dir_length + length < 62) {
            std::memmove(out + dir_length, out, length + 1);
            std::memcpy(out, dir, dir_length);
        }
    }
    return true;
}

namespace {

// The buffer keeps its text: an error report may still name a token in it.
// The record is free before the close, which may raise a pending break.
void close_record(LoadFileRecord* r) {
    uint16_t handle = r->Handle;
    r->Handle = 0;
    if (handle) file_close(handle);
}

// The end of the innermost file.
char* end_of_file(LoadFileRecord* r) {
    uint32_t last_line = r->LineNo;
    close_record(r);
    buffer_of(r)[0] = 0;
    --sys.LoadDepth;
    char* empty = buffer_of(r);
    if (sys.State) {
        const WordRecord* open = word_record(sys.DefWord);
        raise_error_line(err_still_compiling, open->Name, last_line);
    }
    if (sys.ShutdownFlag) leave_program(normal_exit_status());
    return empty;
}

// The line ends with two NULs: its CR LF, or the end of the data and the
// NUL that refill put after it.
char* take_line(LoadFileRecord* r, uint32_t start, uint32_t end, uint32_t next) {
    char* buf = buffer_of(r);
    buf[end] = 0;
    buf[end + 1] = 0;
    r->NextLine = next;
    ++r->LineNo;
    r->LineStart = uint32_t(uintptr_t(buf + start));
    return buf + start;
}

// A line ended by its line feed at end: the next line's first byte is lent.
char* take_line_fed(LoadFileRecord* r, int level, uint32_t start, uint32_t end) {
    lent[level] = LentByte{end + 1, buffer_of(r)[end + 1]};
    return take_line(r, start, end, end + 1);
}

// A carriage return that no line feed follows: the file is no source text.
// The report names its line and column.
[[noreturn]] void stray_carriage_return(LoadFileRecord* r, uint32_t start, uint32_t at) {
    ++r->LineNo;
    r->LineStart = uint32_t(uintptr_t(buffer_of(r) + start));
    r->Column = uint16_t(at - start + 1);
    raise_error(err_invalid_parameters);
}

}  // namespace

LoadFileRecord* load_file_record(int level) {
    return reinterpret_cast<LoadFileRecord*>(uintptr_t(sys.LoadFiles)) + level;
}

LoadFileRecord* innermost_load_file() {
    return sys.LoadDepth ? load_file_record(int(sys.LoadDepth) - 1) : nullptr;
}

void load_file(const char* name) {
    char full[name_field];
    if (!complete_name(name, full)) raise_error_text(err_path_not_found, name);
    load_completed_file(full);
}

void load_completed_file(const char* full) {
    // Five levels exist; a sixth file is refused like DOS refuses a handle.
    if (sys.LoadDepth >= uint32_t(load_files_max)) raise_error_text(err_too_many_files, full);
    // The file is a load file before a break can be taken, so that the
    // error routine closes it.
    ctrl_break_off();
    FileResult opened = file_open(full, open_read_deny_all);
    if (opened.carry) {
        ctrl_break_restore();
        raise_error_text(file_error_of(opened.value), full);
    }
    int level = int(sys.LoadDepth);
    LoadFileRecord* r = load_file_record(level);
    r->Handle = uint16_t(opened.value);
    r->Buffer = sys.LoadBuffers[level];
    size_t length = strnlen(full, name_field - 1);
    std::memcpy(r->FileName, full, length);
    r->FileName[length] = 0;
    if (sys.BannerFlag && sys.LoadDepth == 0 && !sys.ShutdownFlag) {
        console_cr();
        console_message("Compiling ");
    }
    r->LineNo = 0;
    r->LineStart = r->Buffer;
    r->Column = 1;
    ++sys.LoadDepth;
    ctrl_break_restore();
    r->BufPos = 0;
    r->NextLine = 0;
    refill(r, level);
}

char* read_load_line() {
    int level = int(sys.LoadDepth) - 1;
    LoadFileRecord* r = load_file_record(level);
    give_back_lent_byte(r, level);
    if (r->NextLine >= refill_threshold) refill(r, level);
    for (;;) {
        char* buf = buffer_of(r);
        uint32_t bytes = buffer_bytes[level];
        uint32_t i = r->NextLine;
        while (i < bytes && buf[i] != '\r' && buf[i] != '\n') ++i;
        // A line ends with CR LF, or with LF alone as a Linux user writes it.
        if (i < bytes && buf[i] == '\n') return take_line_fed(r, level, r->NextLine, i);
        if (i + 1 < bytes) {
            if (buf[i + 1] != '\n') stray_carriage_return(r, r->NextLine, i);
            return take_line(r, r->NextLine, i, i + 2);
        }
        bool full_buffer = r->NextLine == 0 && bytes == load_buffer_chars;
        if (full_buffer) {
            // A line longer than the buffer: what fits, less the room for
            // the two NULs, is taken as one line.
            return take_line(r, 0, bytes - 1, bytes - 1);
        }
        uint32_t rest = bytes - r->NextLine;
        refill(r, level);
        if (buffer_bytes[level] == 0) return end_of_file(r);
        if (buffer_bytes[level] == rest) {
            // Nothing came after the rest: it is the last line, even
            // without a line end (a lone CR at the very end included).
            uint32_t end = rest;
            if (end && buf[end - 1] == '\r') --end;
            return take_line(r, 0, end, rest);
        }
    }
}

bool close_all_load_files(LoadPlace& innermost) {
    if (sys.LoadDepth == 0) return false;
    const LoadFileRecord* inner = innermost_load_file();
    std::memcpy(innermost.name, inner->FileName, name_field);
    innermost.line = inner->LineNo;
    innermost.column = inner->Column;
    for (int level = 0; level < int(sys.LoadDepth); ++level) close_record(load_file_record(level));
    return true;
}

}  // namespace kalvo
