// The emitters and the compiled forms of calls and literals: where the bytes
// go (CodeHere or EmitRedirect), and the limits of the Code Dict Area and of
// one definition.
#include <gtest/gtest.h>

#include "compiler/codegen.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Copies n bytes out of the process's own memory. The address is an absolute 32-bit one, as
// code_here_address() returns, not an offset into the code area.
Bytes bytes_at(uint32_t address, uint32_t n) {
    auto* p = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    return Bytes(p, p + n);
}

// One, two and four bytes are emitted in turn, so the position moves by 7. Retracting to start + 1
// takes back the word and the dword and keeps the first byte.
TEST(Codegen, EmittersStoreLittleEndianAtHereAndAdvanceIt) {
    CompilerSession s;
    uint32_t start = code_here_address();
    EXPECT_EQ(start, sys.CodeBase + sys.CodeHere);
    emit_byte(0x12);
    emit_word(0x3456);
    emit_dword(0x789ABCDE);
    EXPECT_EQ(code_here_address(), start + 7);
    EXPECT_EQ(bytes_at(start, 7), (Bytes{0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78}));
    retract_code_to(start + 1);
    EXPECT_EQ(code_here_address(), start + 1);
}

// EmitRedirect holds an absolute address and moves forward with the bytes written: the push is 3
// bytes of sub and 6 of mov, so it ends 9 past the start of patch. It is put back to 0 before the
// session ends, because a nonzero value keeps diverting emission.
TEST(Codegen, ARedirectedEmissionLeavesCodeHereAlone) {
    CompilerSession s;
    uint32_t here = sys.CodeHere;
    alignas(4) uint8_t patch[16] = {};
    sys.EmitRedirect = uint32_t(uintptr_t(patch));
    compile_literal(-1);
    EXPECT_EQ(sys.EmitRedirect, uint32_t(uintptr_t(patch)) + 9);
    sys.EmitRedirect = 0;
    EXPECT_EQ(sys.CodeHere, here);
    EXPECT_EQ(Bytes(patch, patch + 9), (Bytes{0x83, 0xEE, 0x04, 0xC7, 0x06, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// The call stores a displacement relative to its own end. Giving the disassembler the address of
// the call turns that back into the absolute target, which is what the text compares.
TEST(Codegen, ACallReachesItsTargetFromWhereverItIs) {
    CompilerSession s;
    uint32_t at = code_here_address();
    uint32_t target = relocated(system_routines().stack_overflow);
    compile_call(target);
    char text[32];
    snprintf(text, sizeof text, "call 0x%x", target);
    EXPECT_EQ(disassemble(bytes_at(at, 5), at), std::vector<std::string>{text});
}

// With ?safe on, the push grows from 9 to 14 bytes: sub (3), the call of the check (5), mov (6).
// The second disassembly needs the start address because the call is relative.
TEST(Codegen, ANumberIsAPlainLiteralPushUnlessSafe) {
    CompilerSession s;
    uint32_t at = code_here_address();
    compile_number(100000);
    EXPECT_EQ(disassemble(bytes_at(at, 9)), (std::vector<std::string>{"sub esi,0x4", "mov DWORD PTR [esi],0x186a0"}));
    set_switch(var_safe, true);
    at = code_here_address();
    compile_number(-2);
    char call[32];
    snprintf(call, sizeof call, "call 0x%x", relocated(system_routines().stack_overflow));
    EXPECT_EQ(disassemble(bytes_at(at, 14), at),
              (std::vector<std::string>{"sub esi,0x4", call, "mov DWORD PTR [esi],0xfffffffe"}));
}

TEST(Codegen, TheCodeAreaEndsAtTheDataDictArea) {
    // Room for exactly one more literal push below the lowest data.
    ChildRun fits = run_in_child([] {
        CompilerSession s;
        // The end of an emission may touch DataLow: 9 free bytes take the 9-byte push, while the 8
        // of the second child refuse it. Both run in children, so the altered DataLow does not
        // reach the other tests.
        sys.DataLow = code_here_address() + 9;
        compile_literal(1);
    });
    EXPECT_TRUE(fits.returned()) << fits.output;
    ChildRun refused = run_in_child([] {
        CompilerSession s;
        // A definition is open here so that the report has a name to print before its message.
        s.line(": big");
        sys.DataLow = code_here_address() + 8;
        compile_literal(1);
    });
    EXPECT_FALSE(refused.returned());
    EXPECT_NE(refused.output.find("big : Allot failed: out of memory"), std::string::npos) << refused.output;
}

// Size is 16 bits: a definition of up to 65535 bytes with its epilogue and
// padding, so a body of 65531 bytes plus the return gives Size 65532.
TEST(Codegen, ADefinitionEndsWhereItsSizeCanStillSayItsLength) {
    ChildRun fits = run_in_child([] {
        CompilerSession s;
        s.line(": big");
        // 65531 bytes and the return make 65532, already a multiple of four, so no padding
        // follows. One byte more makes 65533, which pads to 65536 and no longer fits 16 bits.
        for (int i = 0; i < 65531; ++i) emit_byte(0x90);
        s.line(";");
        if (s.word("big")->Size != 65532) _exit(3);
    });
    EXPECT_TRUE(fits.returned()) << fits.output;
    ChildRun refused = run_in_child([] {
        CompilerSession s;
        s.line(": big");
        for (int i = 0; i < 65532; ++i) emit_byte(0x90);
        s.line(";");
    });
    EXPECT_FALSE(refused.returned());
    EXPECT_NE(refused.output.find("big : Allot failed: out of memory"), std::string::npos) << refused.output;
}

// Nothing has been compiled after the name, so the start of the definition, the Code field of its
// record and the current position must all be the same address.
TEST(Codegen, TheDefinitionStartsAtTheNewestWordsCode) {
    CompilerSession s;
    s.line(": t");
    EXPECT_EQ(definition_code_start(), word_record(sys.DefWord)->Code);
    EXPECT_EQ(definition_code_start(), code_here_address());
}

}  // namespace
