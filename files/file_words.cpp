#include "files/file_words.h"

#include "kernel/data_records.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {

uint16_t FileIOStatus;

namespace {

using namespace Xbyak::util;

// DOS's handles are bytes in its own tables: one flag for each.
constexpr int32_t end_of_file_flags_size = 256;
uint8_t end_of_file_flags[end_of_file_flags_size];

// DOS never gives this handle out.
constexpr uint16_t no_handle = 0xFFFF;

// Open-File's open-mode bits beside the access mode: critical errors come
// back as error codes (0x2000), the handle is not inherited (0x80), and the
// file is denied to every other open (0x10).
constexpr uint16_t open_mode_bits = 0x2090;

// DOS takes a seek method in a byte; a cell beyond one names no method.
constexpr uint32_t no_method = 0xFF;

const char* text_at(uint32_t body) { return reinterpret_cast<const char*>(uintptr_t(body)); }
void* address_at(int32_t cell) { return reinterpret_cast<void*>(uintptr_t(uint32_t(cell))); }

// A word's n parameters give way to its one result.
void give(uint32_t params, int32_t result) {
    sys.ForthParamSp += 4 * (params - 1);
    param(0) = result;
}

}  // namespace

uint8_t end_of_file_flag(int32_t handle) {
    return handle >= 0 && handle < end_of_file_flags_size ? end_of_file_flags[handle] : 0;
}

void set_end_of_file_flag(uint16_t handle, uint8_t flag) {
    if (handle < end_of_file_flags_size) end_of_file_flags[handle] = flag;
}

uint16_t handle_of(int32_t cell) { return uint32_t(cell) <= 0xFFFF ? uint16_t(cell) : no_handle; }

int32_t file_outcome(FileResult r) {
    FileIOStatus = r.carry ? uint16_t(r.value) : 0;
    return r.carry ? -1 : int32_t(r.value);
}

void gen_file_io_status(SystemAsm& a) {
    a.movzx(eax, word[uint32_t(uintptr_t(&FileIOStatus))]);
    a.push_param(eax);
    a.jmp_routine(system_routines().stack_overflow);
}

void word_open_file() {
    check_params(2);
    uint32_t name = uint32_t(param(1));
    check_string(name);
    int32_t mode = param(0);
    uint16_t action = 0;
    FileResult r = file_extended_open(text_at(name), uint16_t(uint32_t(mode) | open_mode_bits),
                                      mode != file_mode_read_only, &action);
    int32_t handle = file_outcome(r);
    if (!r.carry) {
        FileIOStatus = action;
        set_end_of_file_flag(uint16_t(handle), 0);
    }
    give(2, handle);
}

void word_close_file() {
    check_params(1);
    uint16_t handle = handle_of(pop_param());
    FileResult r = file_close(handle);
    file_outcome(r);
    if (!r.carry) set_end_of_file_flag(handle, 0);
}

// The byte goes to DOS from the scratch string's body, in low memory.
void word_emit_file() {
    check_params(2);
    uint16_t handle = handle_of(param(1));
    auto* body = static_cast<char*>(address_at(int32_t(sys.ScratchString + sizeof(StringHeader))));
    body[0] = char(param(0));
    give(2, file_outcome(file_write(handle, body, 1)));
}

void word_write_file() {
    check_params(3);
    uint16_t handle = handle_of(param(2));
    give(3, file_outcome(file_write(handle, address_at(param(1)), uint32_t(param(0)))));
}

void word_read_file() {
    check_params(3);
    uint16_t handle = handle_of(param(2));
    give(3, file_outcome(file_read(handle, address_at(param(1)), uint32_t(param(0)))));
}

void word_eof() {
    check_params(1);
    param(0) = end_of_file_flag(param(0));
}

void word_reposition_file() {
    check_params(3);
    uint16_t handle = handle_of(param(2));
    uint32_t method = uint32_t(param(1));
    int32_t offset = param(0);
    give(3, file_outcome(file_seek(handle, uint8_t(method <= 0xFF ? method : no_method), offset)));
}

void word_file_position() {
    check_params(1);
    param(0) = file_outcome(file_position(handle_of(param(0))));
}

void word_file_size() {
    check_params(1);
    param(0) = file_outcome(file_size(handle_of(param(0))));
}

void word_delete_file() {
    check_params(1);
    uint32_t name = uint32_t(param(0));
    check_string(name);
    pop_param();
    file_outcome(file_delete(text_at(name)));
}

void word_file_exist() {
    check_params(1);
    uint32_t name = uint32_t(param(0));
    check_string(name);
    uint16_t not_found = 0;
    FileResult r = file_exists(text_at(name), &not_found);
    int32_t flag = file_outcome(r);
    if (!r.carry && r.value == 0) FileIOStatus = not_found;
    param(0) = flag;
}

}  // namespace kalvo
