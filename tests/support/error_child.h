// Error reports, seen from outside: the error routine never returns (it
// restarts quit), so each case boots the system in a forked child and reads
// what the child printed through the BIOS until the program ended; and the
// pieces of machine code that the cases run.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/system_vars.h"
#include "tests/support/child_run.h"
#include "tests/support/system_boot.h"

namespace kalvo::testing {

// Boots afresh with a small code and data block (2000 KB), as every case
// here does.
inline void fresh_boot() { boot({"-m2000"}); }

// Runs body in a freshly booted child; body is expected to end in an error.
inline ChildRun run_error_child(const std::function<void()>& body) {
    return run_in_child([&] {
        fresh_boot();
        body();
    });
}

// The report: what the child printed before quit's banner; empty when quit
// never printed its banner (the program did not get back to quit).
inline std::string report_of(const ChildRun& run) {
    size_t banner = run.output.find("\r\nKALVO v0.49.a");
    return banner == std::string::npos ? std::string() : run.output.substr(0, banner);
}

// Where place_code puts the next code.
inline uint32_t next_code_address() { return sys.CodeBase + sys.CodeHere; }

// Machine code placed at the end of the Code Dict Area (as compiled code
// is); returns its address.
inline uint32_t place_code(const std::vector<uint8_t>& bytes) {
    uint32_t at = next_code_address();
    std::memcpy(reinterpret_cast<void*>(uintptr_t(at)), bytes.data(), bytes.size());
    sys.CodeHere += uint32_t((bytes.size() + 3) & ~size_t(3));
    return at;
}

inline void append_dword(std::vector<uint8_t>& code, uint32_t v) {
    for (int i = 0; i < 4; ++i) code.push_back(uint8_t(v >> (8 * i)));
}
// E8 rel32 to target, as the next instruction of code that will be placed
// at base.
inline void append_call(std::vector<uint8_t>& code, uint32_t base, uint32_t target) {
    code.push_back(0xE8);
    append_dword(code, target - (base + uint32_t(code.size()) + 4));
}

// Puts cells on thread 0's parameter stack, deepest first.
inline void set_stack(const std::vector<int32_t>& cells) {
    sys.ForthParamSp = sys.ParamStackTop[0];
    sys.ForthReturnSp = sys.ReturnStackTop[0];
    for (int32_t v : cells) {
        sys.ForthParamSp -= 4;
        *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = v;
    }
}

}  // namespace kalvo::testing
