/*
 * Keeps a stack of the control structures still open, so that a closing word can be matched with
 * its opening one. Each record is a tag on top of its own dwords. The array fills from the high
 * end down, and the count of dwords in use fixes where the newest one lies. Popping a tag leaves
 * the dwords beneath it for the caller to pop.
 */
#include "compiler/structures.h"

#include "kernel/errors.h"

namespace kalvo {
namespace {

uint32_t area[structure_stack_cells];
uint32_t used = 0;  // dwords in use; area[structure_stack_cells - used] is the newest

uint32_t top_tag() { return used ? area[structure_stack_cells - used] : 0; }

int open_error(StructureTag tag) {
    switch (tag) {
        case StructureTag::begin: return err_begin_open;
        case StructureTag::begin_while: return err_while_open;
        case StructureTag::if_:
        case StructureTag::else_: return err_if_open;
        case StructureTag::times: return err_times_open;
        case StructureTag::do_: return err_do_open;
        case StructureTag::make: return err_make_open;
        case StructureTag::when: return err_when_open;
        case StructureTag::case_:
        case StructureTag::case_tipof: return err_case_open;
        case StructureTag::of: return err_of_open;
    }
    // Not reached: records are pushed only with the tags above.
    return err_too_many_structures;
}

}  // namespace

void structures_reset() { used = 0; }
bool structures_empty() { return used == 0; }
uint32_t structure_dwords() { return used; }

uint32_t structure_stack_pointer() {
    return uint32_t(uintptr_t(&area[structure_stack_cells - used]));
}

void structure_check_room(uint32_t dwords) {
    if (used + dwords > structure_stack_cells) raise_error(err_too_many_structures);
}

void structure_push(uint32_t dword) {
    // A full stack ignores the dword; structure_check_room is what raises the error.
    if (used < structure_stack_cells) area[structure_stack_cells - ++used] = dword;
}

uint32_t structure_pop() { return used ? area[structure_stack_cells - used--] : 0; }

uint32_t structure_peek(uint32_t depth) {
    return depth < used ? area[structure_stack_cells - used + depth] : 0;
}

void structure_push_record(StructureTag tag, std::initializer_list<uint32_t> beneath) {
    // Room for the whole record is checked first, so a full stack never gets part of one.
    structure_check_room(uint32_t(beneath.size()) + 1);
    // Pushed last to first: for {a, b} the pops after the tag give a, then b.
    for (auto it = beneath.end(); it != beneath.begin();) structure_push(*--it);
    structure_push(uint32_t(tag));
}

bool structure_top_is(StructureTag tag) { return used && top_tag() == uint32_t(tag); }

StructureTag structure_pop_tag(StructureTag tag, int error) { return structure_pop_tag(tag, tag, error); }

StructureTag structure_pop_tag(StructureTag tag, StructureTag alternative, int error) {
    uint32_t top = top_tag();
    // An empty stack reads as tag 0, so the count is tested too and 0 is not taken for a match.
    if (!used || (top != uint32_t(tag) && top != uint32_t(alternative))) raise_error(error);
    --used;
    return StructureTag(top);
}

void check_structures_closed() {
    if (used) raise_error(open_error(StructureTag(top_tag())));
}

}  // namespace kalvo
