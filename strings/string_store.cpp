#include "strings/string_store.h"

#include <cstring>

#include "data/data_dictionary.h"
#include "kernel/config_block.h"
#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

constexpr uint32_t header_size = sizeof(StringHeader);
// A string's block: the header, the characters and the NUL.
constexpr uint32_t block_overhead = header_size + 1;

// The head of a child's code reads its block through `mov eax,[edi+d32]`
// (8B 87 d32) at offset 9; d32 is the record's offset + 10.
constexpr uint32_t head_load_at = 9;

DataRecord& record_at(uint32_t offset) { return *reinterpret_cast<DataRecord*>(uintptr_t(sys.DdirArea + offset)); }

// The dword of the head of the word named in the header, when that word
// is a child whose head reads exactly the owner record; else null.
uint32_t* named_head_reference(const StringHeader& h, uint32_t owner) {
    uint32_t word = uint32_t(h.word_number) * sizeof(WordRecord);
    if (word >= sys.NiaUsed) return nullptr;
    uint32_t code = word_record(word)->Code;
    uint32_t user_code = sys.CodeBase + sys.SystemCodeEnd, here = sys.CodeBase + sys.CodeHere;
    if (code < user_code || code + head_load_at + 6 > here) return nullptr;
    const auto* head = reinterpret_cast<const uint8_t*>(uintptr_t(code + head_load_at));
    auto* d32 = reinterpret_cast<uint32_t*>(uintptr_t(code + head_load_at + 2));
    if (head[0] != 0x8B || head[1] != 0x87 || *d32 != owner + data_record_addr_offset) return nullptr;
    return d32;
}

// How the word that names a dynamic string about to move is to find the
// new block. Everything that growth relies on is checked here, before
// anything changes: the owner is a live block that begins with this header
// and holds the maximum, and the word named in the header reads exactly
// that record; the result is the dword of its head that holds the record.
// A header that says otherwise is no sound dynamic string (107), and
// moving it would write into another word's code.
//
// An application keeps no records of the words it was saved with, so a
// string saved with it names a word that cannot be looked up. Its owner
// record is the tie instead: the record must belong to the word the header
// names. The result is then null: the block moves under that same record,
// which the word's compiled head reads, and no code is written.
uint32_t* owner_reference(uint32_t body) {
    const StringHeader& h = header_of(body);
    uint32_t owner = uint32_t(h.owner);
    if (h.owner == -1 || !is_live_record(owner)) raise_error(err_not_a_string);
    const DataRecord& r = record_at(owner);
    if ((r.Flags & data_flag::marked) || r.Addr + header_size != body || r.Size < h.max_length + block_overhead)
        raise_error(err_not_a_string);
    if (uint32_t* d32 = named_head_reference(h, owner)) return d32;
    if (!turnkey_flag() || r.WordNb != h.word_number) raise_error(err_not_a_string);
    return nullptr;
}

// Moves a dynamic string to a block for `length` characters: its first
// `keep` characters, then `count` from src. The new block lies below every
// other; only when the old block was the lowest and went back at once does
// the new one overlap it (ending where it ended), and then the old bytes
// move first, as many as both blocks hold, src with them if it lay inside.
uint32_t grow(uint32_t dest, uint32_t keep, const char* src, uint32_t count, uint32_t length) {
    uint32_t* reference = owner_reference(dest);
    const StringHeader old = header_of(dest);
    const DataRecord& r = record_at(uint32_t(old.owner));
    uint32_t old_addr = r.Addr, old_size = r.Size;
    uint32_t size = grown_block_size(length, old.growth_step);
    uint32_t src_addr = uint32_t(uintptr_t(src));
    bool src_inside = src_addr >= old_addr && src_addr < old_addr + old_size;
    ctrl_break_off();
    Allotted a = reference ? reallot_record(uint32_t(old.owner), size) : move_record(uint32_t(old.owner), size);
    uint32_t base = old_addr;
    if (a.address + size > old_addr) {
        std::memmove(text_of(a.address), text_of(old_addr), old_size < size ? old_size : size);
        base = a.address;
    }
    const char* from = src_inside ? text_of(base + (src_addr - old_addr)) : src;
    char* body = text_of(a.address + header_size);
    std::memmove(body, text_of(base + header_size), keep);
    std::memmove(body + keep, from, count);
    body[length] = 0;
    header_of(a.address + header_size) = {length, size - block_overhead, int32_t(a.record), old.growth_step,
                                          old.word_number};
    if (reference) *reference = a.record + data_record_addr_offset;
    ctrl_break_restore();
    return a.address + header_size;
}

}  // namespace

uint32_t string_param(uint32_t i) {
    uint32_t body = uint32_t(param(i));
    check_string(body);
    return body;
}

uint32_t dynamic_string_param(uint32_t i) {
    uint32_t body = string_param(i);
    if (header_of(body).growth_step == 0) raise_error(err_not_dynamic_string);
    return body;
}

uint32_t grown_block_size(uint32_t needed, uint32_t step) {
    uint64_t size = (uint64_t(needed / step) + 1) * step + header_size;
    uint64_t most = uint64_t(string_length_limit) + block_overhead;
    return uint32_t(size < most ? size : most);
}

uint32_t store_text(uint32_t dest, uint32_t keep, const char* src, uint32_t count, Fit fit) {
    StringHeader& h = header_of(dest);
    uint64_t length = uint64_t(keep) + count;
    if (length > string_length_limit) raise_error(err_string_overflow);
    bool fits = fit == Fit::below_maximum ? length < h.max_length : length <= h.max_length;
    if (!fits) {
        if (h.growth_step == 0) raise_error(err_string_overflow);
        return grow(dest, keep, src, count, uint32_t(length));
    }
    char* body = text_of(dest);
    std::memmove(body + keep, src, count);
    body[length] = 0;
    h.length = uint32_t(length);
    return dest;
}

uint32_t shrink_dynamic(uint32_t body) {
    const StringHeader& h = header_of(body);
    uint32_t size = grown_block_size(h.length, h.growth_step);
    if (size >= h.max_length + block_overhead) return body;
    return grow(body, h.length, text_of(body), 0, h.length);
}

}  // namespace kalvo
