/*
 * Keeps a log of text lines packed end to end in one buffer, oldest first. trace_append collects
 * text in a static line, and trace_commit copies that line behind the last entry, after make_room
 * has dropped old ones if needed. TraceUsed and TraceCount must change together, since readers
 * find entries by walking the lengths.
 */
#include "tools/trace_manager.h"

#include <cstring>

#include "console/pictured_output.h"
#include "kernel/data_records.h"
#include "kernel/builtin_variables.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

// The line under construction; its length is sys.TraceLineLength.
char line[trace_line_max + 1];

uint8_t* buffer() { return reinterpret_cast<uint8_t*>(uintptr_t(sys.TraceBuffer)); }
uint32_t entry_size(const uint8_t* entry) { return uint32_t(entry[0]) + 2; }

// The oldest entries go until `needed` bytes are free behind the others.
bool make_room(uint32_t needed) {
    // Without this test the loop below would drop every entry and then read lengths beyond the
    // log.
    if (needed > sys.TraceBufferSize) return false;
    uint32_t dropped = 0, count = 0;
    // With a size of 100, 95 used and 12 needed, dropping a 5-byte entry leaves 102, so a
    // following 7-byte one goes too and the total is 95.
    while (sys.TraceUsed - dropped + needed > sys.TraceBufferSize) {
        dropped += entry_size(buffer() + dropped);
        ++count;
    }
    if (dropped == 0) return true;
    // Source and target can overlap, hence memmove. Pointers obtained from trace_entry no longer
    // match their entries after this.
    std::memmove(buffer(), buffer() + dropped, sys.TraceUsed - dropped);
    sys.TraceUsed -= dropped;
    sys.TraceCount -= count;
    return true;
}

}  // namespace

void trace_append(const char* text, uint32_t length) {
    uint32_t& used = sys.TraceLineLength;
    // Tests only the length before the text: with 80 columns, a line of 78 still accepts 20
    // characters and ends at 98.
    if (int32_t(used + 1) >= variable_cell(var_cols)) return;
    for (uint32_t i = 0; i < length && text[i] && used < trace_line_max; ++i) line[used++] = text[i];
    line[used] = 0;
}

void trace_commit() {
    uint32_t length = sys.TraceLineLength;
    // Emptied before the checks, so a line that cannot be stored is discarded, not carried into
    // the next one.
    sys.TraceLineLength = 0;
    if (!sys.TraceBuffer || !make_room(length + 2)) return;
    uint8_t* entry = buffer() + sys.TraceUsed;
    entry[0] = uint8_t(length);
    std::memcpy(entry + 1, line, length);
    entry[length + 1] = 0;
    sys.TraceUsed += length + 2;
    ++sys.TraceCount;
}

// Walks from the oldest entry, so the cost grows with i. The caller must keep i below TraceCount.
const uint8_t* trace_entry(uint32_t i) {
    const uint8_t* entry = buffer();
    for (; i > 0; --i) entry += entry_size(entry);
    return entry;
}

void word_trace_begin() { sys.TraceLineLength = 0; }

void word_trace_dot() {
    check_params(1);
    int32_t n = pop_param();
    pictured_begin(n);
    pictured_digits(n);
    pictured_hold(' ');
    uint32_t body = pictured_end();
    const auto* header = reinterpret_cast<const StringHeader*>(uintptr_t(body) - sizeof(StringHeader));
    trace_append(reinterpret_cast<const char*>(uintptr_t(body)), header->length);
}

void word_trace_type() {
    check_params(1);
    // Checked while still on the stack, before the header in front of the string is read.
    check_string(uint32_t(param(0)));
    uint32_t body = uint32_t(pop_param());
    const auto* header = reinterpret_cast<const StringHeader*>(uintptr_t(body) - sizeof(StringHeader));
    trace_append(reinterpret_cast<const char*>(uintptr_t(body)), header->length);
}

void word_trace_end() { trace_commit(); }

void word_trace_clear() {
    sys.TraceCount = 0;
    sys.TraceUsed = 0;
}

}  // namespace kalvo
