#include "strings/string_input.h"

#include "console/console_output.h"
#include "console/key_words.h"
#include "data/data_dictionary.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_vars.h"
#include "strings/string_store.h"

namespace kalvo {
namespace {

constexpr uint16_t key_enter = 0x0D;
constexpr uint16_t key_backspace = 0x08;
constexpr uint32_t no_record = uint32_t(-1);

const DataRecord& record_at(uint32_t offset) {
    return *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + offset));
}

// Where a string of room for max characters lies: the data record whose
// block holds it, with that record's word and the body's offset in the
// block. A string outside the data dictionary (a compiled literal, the
// scratch string) has no record and never moves.
struct Place {
    uint32_t record;
    uint16_t word;
    uint32_t offset;
};

bool holds(uint32_t record, uint32_t body, uint32_t max) {
    const DataRecord& r = record_at(record);
    return !(r.Flags & data_flag::marked) && body - sizeof(StringHeader) >= r.Addr &&
           uint64_t(body) + max + 1 <= uint64_t(r.Addr) + r.Size;
}

Place place_of(uint32_t body, uint32_t max) {
    for (uint32_t o = sys.DdirSystemUsed; o < sys.DdirUsed; o += sizeof(DataRecord))
        if (is_live_record(o) && holds(o, body, max)) return {o, record_at(o).WordNb, body - record_at(o).Addr};
    return {no_record, 0, 0};
}

// The body again after a key wait, in which the other threads ran: dust
// may have moved its block. 0 when the block is gone (released, or left
// behind by a growth): the rest of the line is then taken but not stored,
// and nothing is written where the string was.
uint32_t body_now(const Place& p, uint32_t body, uint32_t max) {
    if (p.record == no_record) return body;
    if (!is_live_record(p.record) || record_at(p.record).WordNb != p.word) return 0;
    uint32_t now = record_at(p.record).Addr + p.offset;
    return holds(p.record, now, max) && header_of(now).max_length >= max ? now : 0;
}

}  // namespace

// The string is whole after every key (its NUL and length follow each
// change), so that a break in the middle of the line leaves a sound string.
// While no key waits the other threads run, as in key.
void word_string_input() {
    check_params(2);
    int32_t max = param(0);
    uint32_t s = string_param(1);
    if (max < 0 || uint32_t(max) > header_of(s).max_length) raise_error(err_string_overflow);
    sys.ForthParamSp += 8;
    const Place place = place_of(s, uint32_t(max));
    uint32_t n = 0;
    text_of(s)[0] = 0;
    header_of(s).length = 0;
    for (uint16_t code; (code = key_yielding()) != key_enter;) {
        if (s != 0) s = body_now(place, s, uint32_t(max));
        if (s == 0) continue;
        char* text = text_of(s);
        if (code == key_backspace) {
            if (n == 0) continue;
            console_emit(0x08);
            console_emit(' ');
            console_emit(0x08);
            --n;
        } else if (code < 0x20 || code >= 0x100 || n >= uint32_t(max)) {
            continue;
        } else {
            console_emit(uint8_t(code));
            text[n++] = char(code);
        }
        text[n] = 0;
        header_of(s).length = n;
    }
}

}  // namespace kalvo
