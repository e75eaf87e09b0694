// The three allocation operations of start-up. Each takes a size in bytes and
// a mark that names the request in the failure report; on failure the report
// is printed and the program ends, so they return only with a block.
#pragma once
#include <cstdint>

namespace kalvo {

uint32_t allocate_any(uint32_t size, uint32_t mark);   // low if it fits, else high
uint32_t allocate_low(uint32_t size, uint32_t mark);
uint32_t allocate_high(uint32_t size, uint32_t mark);
// The same for a block that must hold at least minimum bytes: a smaller
// request fails with the same report.
uint32_t allocate_high_at_least(uint32_t size, uint32_t minimum, uint32_t mark);

uint32_t free_low_memory();
uint32_t free_high_memory();

}  // namespace kalvo
