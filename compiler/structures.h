// The compile-time structure stack of the control-structure words: one for
// the whole system, 192 bytes of dwords growing downward. A record is a tag
// (four ASCII characters, the first in the most significant byte) on top of
// the dwords its word keeps, code positions as offsets from CodeBase. Every
// push checks the room first (error 72); `;` refuses a definition that left
// a record open (errors 73 to 84).
#pragma once
#include <cstdint>
#include <initializer_list>

namespace kalvo {

// 24 records of two dwords: "Max nb of nested control structures".
constexpr uint32_t structure_stack_size = 192;
constexpr uint32_t structure_stack_cells = structure_stack_size / 4;

enum class StructureTag : uint32_t {
    begin = 0x42656769,         // "Begi": loop start
    begin_while = 0x5768696C,   // "Whil": while displacement, loop start
    if_ = 0x49665369,           // "IfSi": if displacement
    else_ = 0x53694966,         // "SiIf": else displacement
    times = 0x54696D65,         // "Time": times inline offset
    do_ = 0x446F4C6F,           // "DoLo": loop start - 4
    make = 0x4D616B65,          // "Make": make inline offset
    when = 0x5768656E,          // "When": when inline offset
    case_ = 0x43617365,         // "Case": n, then n endof displacements, newest first
    case_tipof = 0x43415345,    // "CASE": as Case; the newest is the tipof jump
    of = 0x2D4F462D,            // "-OF-": of inline offset
};

// Empties the stack (quit, after an error).
void structures_reset();
bool structures_empty();
// The dwords in use, tags included.
uint32_t structure_dwords();
// The address of the newest dword; the stack's top when it is empty.
uint32_t structure_stack_pointer();

// Error 72 unless `dwords` more dwords fit.
void structure_check_room(uint32_t dwords);
// Raw dwords, for records that grow (Case); push only after a room check.
void structure_push(uint32_t dword);
uint32_t structure_pop();
// The dword `depth` places below the newest (0 is the newest).
uint32_t structure_peek(uint32_t depth);

// Checks the room, then pushes the record: the values in order from the
// one just beneath the tag downward (so the first value is the first one
// the closing word pops after the tag).
void structure_push_record(StructureTag tag, std::initializer_list<uint32_t> beneath);
// Whether the record on top carries tag.
bool structure_top_is(StructureTag tag);
// Takes the tag on top when it is `tag` or `alternative`; otherwise raises
// `error` and changes nothing. Returns the tag taken.
StructureTag structure_pop_tag(StructureTag tag, int error);
StructureTag structure_pop_tag(StructureTag tag, StructureTag alternative, int error);

// `;`: raises the error of the record on top, if any (73 to 84).
void check_structures_closed();

}  // namespace kalvo
