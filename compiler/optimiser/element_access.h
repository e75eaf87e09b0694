// A cell array's child compiled in line by the optimising tier: the
// element's address made in EAX (element_access.cpp).
#pragma once
#include <cstdint>

namespace kalvo::optimiser {

// How a cell array's part scales the index: shifted left by `amount`, or
// multiplied by it.
struct ElementScale {
    bool multiply = false;
    int32_t amount = 0;
};

// Whether the run-time part at `run_time` makes an element's address from
// ( i addr ), as `does> swap 4 * +` compiles, and how it scales the index.
bool element_shape(uint32_t run_time, ElementScale& scale);

// The child whose run-time part is at `run_time` and whose head reads the
// block's address at [edi + addr_field]: true when the part has the shape
// of an element's address and the tier compiled it in line.
bool inline_element_access(uint32_t run_time, uint32_t addr_field);

}  // namespace kalvo::optimiser
