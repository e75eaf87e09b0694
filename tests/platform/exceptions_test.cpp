// Faults in generated code reach the exception entry with the processor's
// exception number. Each routine is hand-built machine code run through a
// trampoline whose own entry point records the number and unwinds.
#include <gtest/gtest.h>
#include <sys/mman.h>

#define XBYAK_NO_OP_NAMES
#include <xbyak/xbyak.h>

#include "platform/process/exceptions.h"

namespace {

using namespace Xbyak::util;

// Builds small 32-bit x86 routines, most of which raise one processor exception, and checks the
// number that comes back. The trampoline saves its stack pointer and calls the routine; a normal
// return stores no_fault, while a fault arrives at the second entry point, which stores EAX, and
// both paths leave through the same epilogue. Each test sets the entry before the run and clears
// it afterwards, and the globals hold one run at a time.
constexpr uint32_t no_fault = 0xFFFFFFFF;

// BOUND reads two adjacent signed 32-bit limits, lower first, so field order and width must stay.
struct Bounds {
    int32_t low, high;
};
Bounds bounds = {0, 10};
// Volatile because generated code writes it unseen by the compiler.
volatile uint32_t recorded = 0;
volatile uint32_t saved_esp = 0;

// run(code): calls code; returns no_fault, or the exception number when the
// entry was reached.
struct Trampoline : Xbyak::CodeGenerator {
    uint32_t entry = 0;
    Trampoline() : Xbyak::CodeGenerator(4096) {
        Xbyak::Label back;
        push(ebp);
        push(ebx);
        push(esi);
        push(edi);
        mov(dword[uint32_t(uintptr_t(&saved_esp))], esp);
        // Four pushes (16 bytes) and the return address (4) put the argument at esp + 20.
        mov(eax, dword[esp + 20]);
        call(eax);
        mov(dword[uint32_t(uintptr_t(&recorded))], no_fault);
        L(back);
        // After a fault this drops the routine's return address and anything else left below the
        // saved registers.
        mov(esp, dword[uint32_t(uintptr_t(&saved_esp))]);
        pop(edi);
        pop(esi);
        pop(ebx);
        pop(ebp);
        ret();
        align(16);
        entry = uint32_t(uintptr_t(getCurr()));
        mov(dword[uint32_t(uintptr_t(&recorded))], eax);  // the handler leaves the number in EAX
        jmp(back);
    }
};

struct Case {
    const char* name;
    void (*build)(Xbyak::CodeGenerator& g);
    uint32_t number;
};

const Case cases[] = {
    {"divide by zero", [](Xbyak::CodeGenerator& g) {
         // CDQ sign-extends EAX into EDX, so the dividend is 1 and only the zero divisor faults.
         g.xor_(ecx, ecx); g.mov(eax, 1); g.cdq(); g.idiv(ecx); g.ret(); }, 0},
    {"breakpoint", [](Xbyak::CodeGenerator& g) { g.int3(); g.ret(); }, 3},
    {"INTO with overflow", [](Xbyak::CodeGenerator& g) {
         // 0x7F + 1 gives 0x80, a signed byte overflow that sets OF, which INTO tests.
         g.mov(al, 0x7F); g.add(al, 1); g.db(0xCE); g.ret(); }, 4},
    {"BOUND out of range", [](Xbyak::CodeGenerator& g) {
         g.mov(eax, 100);
         g.db(0x62); g.db(0x05); g.dd(uint32_t(uintptr_t(&bounds)));  // bound eax, [bounds]
         g.ret(); }, 5},
    {"invalid opcode", [](Xbyak::CodeGenerator& g) { g.ud2(); g.ret(); }, 6},
    {"wild memory access", [](Xbyak::CodeGenerator& g) {
         g.mov(eax, dword[0x100]); g.ret(); }, 14},
};

class ExceptionsTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { kalvo::platform::exceptions_install(); }
};

TEST_P(ExceptionsTest, ReachesTheEntryWithTheProcessorNumber) {
    Trampoline trampoline;
    Xbyak::CodeGenerator routine(4096);
    GetParam().build(routine);
    kalvo::platform::exceptions_set_entry(trampoline.entry);
    auto run = trampoline.getCode<void (*)(const void*)>();
    run(routine.getCode());
    kalvo::platform::exceptions_recovered();
    // The entry points into trampoline's buffer, so it is cleared before that is destroyed.
    kalvo::platform::exceptions_set_entry(0);
    EXPECT_EQ(recorded, GetParam().number);
    EXPECT_EQ(kalvo::platform::last_fault().number, GetParam().number);
}

TEST(ExceptionsTest, ARoutineWithoutFaultReturnsNormally) {
    Trampoline trampoline;
    Xbyak::CodeGenerator routine(64);
    routine.mov(eax, 1);
    routine.ret();
    kalvo::platform::exceptions_install();
    kalvo::platform::exceptions_set_entry(trampoline.entry);
    trampoline.getCode<void (*)(const void*)>()(routine.getCode());
    kalvo::platform::exceptions_set_entry(0);
    EXPECT_EQ(recorded, no_fault);
}

TEST(ExceptionsTest, TheFaultRecordNamesTheFaultingInstruction) {
    Trampoline trampoline;
    Xbyak::CodeGenerator routine(64);
    routine.nop();
    // Taken after the one-byte NOP, so reporting the routine's start would fail the test.
    const uint8_t* faulting = routine.getCurr();
    routine.ud2();
    kalvo::platform::exceptions_install();
    kalvo::platform::exceptions_set_entry(trampoline.entry);
    trampoline.getCode<void (*)(const void*)>()(routine.getCode());
    kalvo::platform::exceptions_recovered();
    kalvo::platform::exceptions_set_entry(0);
    EXPECT_EQ(kalvo::platform::last_fault().eip, uint32_t(uintptr_t(faulting)));
}

INSTANTIATE_TEST_SUITE_P(Faults, ExceptionsTest, ::testing::ValuesIn(cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only alphanumerics and underscores here: "divide
                             // by zero" becomes "divide_by_zero".
                             for (char& c : n) if (!isalnum(uint8_t(c))) c = '_';
                             return n;
                         });

}  // namespace
