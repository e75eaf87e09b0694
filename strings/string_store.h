// Strings as the $ words see them: the header in the 16 bytes before the
// body, the test of ?String, and the one way every word stores a new text
// into a destination, in place or, for a dynamic string, by growing it.
//
// A dynamic string grows by moving to a larger block: its record is
// re-allotted, the text is copied over, and the word that names it (the
// word number in the header) is redirected to the new record, so that the
// word returns the new body from then on. In an application, which has no
// records of the words it was saved with, the block moves under the same
// record instead, and the word's head, which reads that record, follows.
#pragma once
#include <cstdint>

#include "kernel/data_records.h"

namespace kalvo {

// Length and maximum are at most 4 MB.
constexpr uint32_t string_length_limit = 4194304;

inline StringHeader& header_of(uint32_t body) {
    return *reinterpret_cast<StringHeader*>(uintptr_t(body) - sizeof(StringHeader));
}
inline char* text_of(uint32_t body) { return reinterpret_cast<char*>(uintptr_t(body)); }

// ?String on parameter i: error 7 for an address where no string lives,
// 107 for an unsound header. Returns the body.
uint32_t string_param(uint32_t i);
// ?DynamicString: ?String, then a growth step that is not 0 (109).
uint32_t dynamic_string_param(uint32_t i);

// How much a fixed destination takes: `$!` and `$add` need the new length
// to stay below the maximum, the copy words allow the maximum itself. A
// dynamic destination grows when the new length is not below (or, for the
// copy words, above) its maximum.
enum class Fit : bool { below_maximum, up_to_maximum };

// Makes dest hold its first `keep` characters followed by `count`
// characters from src (which may lie inside dest), then a NUL. Error 111
// before anything changes when a fixed dest is too small or the length
// would pass 4 MB; a dynamic dest grows (errors 43, 44). Returns dest's
// body, which is new when it grew.
uint32_t store_text(uint32_t dest, uint32_t keep, const char* src, uint32_t count, Fit fit);

// The block size a dynamic string of growth step `step` takes for a text of
// `needed` characters: ((needed / step) + 1) x step + 16, and no more than
// a 4 MB string needs.
uint32_t grown_block_size(uint32_t needed, uint32_t step);

// Gives a dynamic string the smallest block of its step that holds its
// text; returns the (possibly new) body.
uint32_t shrink_dynamic(uint32_t body);

}  // namespace kalvo
