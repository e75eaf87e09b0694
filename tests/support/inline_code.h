// Expected inline code for the primitive tests: runs of bytes and near calls
// (whose displacements depend on where the code lies), laid out at a
// definition's address; and a definition's body without its return and
// padding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiled_checks.h"
#include "kernel/system_code.h"
#include "tests/support/compiler_session.h"

namespace kalvo::testing {

inline Bytes dword_bytes(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The literal push: sub esi,4; mov dword [esi],v.
inline Bytes push_of(int32_t v) { return Bytes{0x83, 0xEE, 0x04, 0xC7, 0x06} + dword_bytes(uint32_t(v)); }

class ExpectedCode {
public:
    ExpectedCode() = default;
    ExpectedCode(Bytes b) { bytes(std::move(b)); }

    ExpectedCode& bytes(const Bytes& b) {
        for (uint8_t x : b) pieces_.push_back({x, 0});
        return *this;
    }
    ExpectedCode& call(uint32_t target) {
        pieces_.push_back({0xE8, target});
        return *this;
    }
    // The checks as compiled code calls them.
    ExpectedCode& params(uint32_t cells) { return call(stack_params_routine(cells)); }
    ExpectedCode& overflow() { return call(stack_overflow_routine()); }
    ExpectedCode& push(int32_t v) { return bytes(push_of(v)); }

    // The bytes, placed at address.
    Bytes at(uint32_t address) const {
        Bytes out;
        for (const Piece& p : pieces_) {
            out.push_back(p.byte);
            if (p.byte == 0xE8 && p.target) out = out + dword_bytes(p.target - (address + uint32_t(out.size()) + 4));
        }
        return out;
    }

private:
    struct Piece {
        uint8_t byte;
        uint32_t target;  // for a call: where it goes
    };
    std::vector<Piece> pieces_;
};

// A definition's code without its return and the padding after it.
inline Bytes body(const CompilerSession& s, const char* name) {
    Bytes code = s.code(name);
    while (!code.empty() && code.back() == 0x90) code.pop_back();
    if (!code.empty() && code.back() == 0xC3) code.pop_back();
    return code;
}

inline std::string definition(const std::string& name, const std::string& source) {
    return ": " + name + " " + source + " ;";
}

}  // namespace kalvo::testing
