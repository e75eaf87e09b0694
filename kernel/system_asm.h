// The assembler for the system's own routines (built-in words, stubs into
// C++, transitions), written once at start-up into the load image. It speaks
// in register roles so that the routines read as the machine model says.
// Everything it emits is position independent inside the image: routines
// call each other with relative calls (valid after the image is copied to
// CodeBase) and reach C++ and the system variables by absolute address.
#pragma once
#define XBYAK_NO_OP_NAMES
#include <xbyak/xbyak.h>

#include <cstdint>

#include "kernel/system_vars.h"

namespace kalvo {

class SystemAsm : public Xbyak::CodeGenerator {
public:
    SystemAsm(uint8_t* image, size_t size) : Xbyak::CodeGenerator(size, image) {}

    // Register roles.
    const Xbyak::Reg32& psp = esi;
    const Xbyak::Reg32& ddir = edi;
    const Xbyak::Reg32& rsp = esp;
    const Xbyak::Reg32& frame = ebp;

    // Load address of the next byte.
    uint32_t here() const { return uint32_t(uintptr_t(getCurr())); }

    // A system variable as a memory operand.
    static Xbyak::Address var(uint32_t address) { return Xbyak::util::dword[address]; }

    // push reg onto the parameter stack
    void push_param(const Xbyak::Reg32& r) {
        sub(psp, 4);
        mov(Xbyak::util::dword[psp], r);
    }
    // push a constant onto the parameter stack
    void push_param(int32_t value) {
        sub(psp, 4);
        mov(Xbyak::util::dword[psp], value);
    }
    // the address of built-in variable k's block
    Xbyak::Address variable_address(int k) {
        return Xbyak::util::dword[ddir + 16 * k + 10];
    }
    // a relative call or jump to another routine of the image
    void call_routine(uint32_t load_address) { call(reinterpret_cast<const void*>(uintptr_t(load_address))); }
    void jmp_routine(uint32_t load_address) { jmp(reinterpret_cast<const void*>(uintptr_t(load_address))); }
    // an absolute call into C++ (the image moves, C++ does not)
    void call_cxx(const void* fn) {
        mov(eax, uint32_t(uintptr_t(fn)));
        call(eax);
    }
};

}  // namespace kalvo
