// A cell array's child compiled in line by the optimising tier: the
// element's address made in EAX (element_access.cpp).
#pragma once
#include <cstdint>

namespace kalvo::optimiser {

// The child whose run-time part is at `run_time` and whose head reads the
// block's address at [edi + addr_field]: true when the part has the shape
// of an element's address and the tier compiled it in line.
bool inline_element_access(uint32_t run_time, uint32_t addr_field);

}  // namespace kalvo::optimiser
