// The data dictionary's tests: machine code run on a chosen stack, and the
// data records read by offset.
#pragma once
#include <cstdint>
#include <vector>

#include "kernel/data_records.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "tests/support/error_child.h"

namespace kalvo::testing {

// Runs code (an address in the running copy) on thread 0 with the cells
// given, deepest first; returns the stack it leaves.
inline std::vector<int32_t> run_code(uint32_t code, const std::vector<int32_t>& input) {
    set_stack(input);
    run_forth(code);
    std::vector<int32_t> out;
    for (uint32_t p = sys.ParamStackTop[0] - 4; p >= sys.ForthParamSp; p -= 4)
        out.push_back(*reinterpret_cast<int32_t*>(uintptr_t(p)));
    return out;
}

inline DataRecord& data_record(uint32_t offset) {
    return *reinterpret_cast<DataRecord*>(uintptr_t(sys.DdirArea + offset));
}

}  // namespace kalvo::testing
