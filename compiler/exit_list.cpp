/*
 * Keeps jump positions in a fixed array used as a stack; adding to a full list drops the position,
 * so the room check must come first.
 */
#include "compiler/exit_list.h"

#include "kernel/errors.h"

namespace kalvo {
namespace {

uint32_t positions[exit_list_max];
uint32_t count = 0;

}  // namespace

void exit_list_reset() { count = 0; }
uint32_t exit_list_count() { return count; }

void exit_list_check_room() {
    if (count == exit_list_max) raise_error(err_too_many_exits);
}

void exit_list_add(uint32_t displacement_offset) {
    if (count < exit_list_max) positions[count++] = displacement_offset;
}

uint32_t exit_list_take() { return positions[--count]; }

}  // namespace kalvo
