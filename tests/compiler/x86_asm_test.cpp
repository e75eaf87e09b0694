// The assembler of compiled code, instruction by instruction: the bytes each
// emitter lays down, checked against the encodings the compiler's code is
// specified in and against objdump's reading of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/emitted_code.h"
#include "compiler/asm/moves.h"
#include "compiler/asm/traps.h"
#include "kernel/system_vars.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo::x86;
using kalvo::sys;
using kalvo::testing::ChildRun;
using kalvo::testing::CompilerSession;
using kalvo::testing::disassemble;
using kalvo::testing::run_in_child;
using Bytes = std::vector<uint8_t>;

// Emission redirected into a buffer of the test: nothing else is touched.
struct Redirected {
    // Room for what one test emits; the longest, three pushes of nine bytes, needs 27. Nothing
    // here stops an emitter at the end of the buffer, so a longer sequence needs a larger one.
    alignas(4) uint8_t buffer[64] = {};
    // EmitRedirect is both the switch and the write position: nonzero sends the emitters here, and
    // it moves on with each byte. Since it is global, one object at a time may be alive.
    Redirected() { sys.EmitRedirect = address(); }
    // Zero ends the redirection. Without it later code would be written into a buffer that no
    // longer exists.
    ~Redirected() { sys.EmitRedirect = 0; }
    uint32_t address() const { return uint32_t(uintptr_t(buffer)); }
    // The distance the position has moved is the number of bytes laid down so far.
    Bytes emitted() const { return Bytes(buffer, buffer + (sys.EmitRedirect - address())); }
};

// One emitter call with two independent expectations. The source text only labels a failure and is
// not assembled.
struct Row {
    const char* source;
    std::function<void()> emit;
    Bytes bytes;
    const char* objdump;
};

// A new buffer for each row makes the emitted bytes those of one call alone. The disassembly is
// compared with a list of one entry, so bytes that read as two instructions fail too.
void expect_encodings(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        Redirected out;
        row.emit();
        EXPECT_EQ(out.emitted(), row.bytes) << row.source;
        EXPECT_EQ(disassemble(out.emitted()), std::vector<std::string>{row.objdump}) << row.source;
    }
}

TEST(X86Asm, EachInstructionHasItsEncoding) {
    // The rows include the encodings with exceptions. [ebp] has no form without a displacement and
    // carries a zero byte, and [esp] needs the extra byte 24. Offset 1000 is too large for a byte
    // and takes four. Likewise sub with -128 uses the short 83 form, while 128 needs 81 and a full
    // dword. A shift by 1 has its own opcode, D1, without a count byte.
    expect_encodings({
        {"mov eax,[psp]", [] { mov(eax, dword_at(psp)); }, {0x8B, 0x06}, "mov eax,DWORD PTR [esi]"},
        {"mov eax,[psp+4]", [] { mov(eax, dword_at(psp, 4)); }, {0x8B, 0x46, 0x04}, "mov eax,DWORD PTR [esi+0x4]"},
        {"mov eax,[psp+8]", [] { mov(eax, dword_at(psp, 8)); }, {0x8B, 0x46, 0x08}, "mov eax,DWORD PTR [esi+0x8]"},
        {"mov ebx,[psp+4]", [] { mov(ebx, dword_at(psp, 4)); }, {0x8B, 0x5E, 0x04}, "mov ebx,DWORD PTR [esi+0x4]"},
        {"mov eax,[frame-4]", [] { mov(eax, dword_at(frame, -4)); }, {0x8B, 0x45, 0xFC}, "mov eax,DWORD PTR [ebp-0x4]"},
        {"mov eax,[frame]", [] { mov(eax, dword_at(frame)); }, {0x8B, 0x45, 0x00}, "mov eax,DWORD PTR [ebp+0x0]"},
        {"mov eax,[rsp]", [] { mov(eax, dword_at(rsp)); }, {0x8B, 0x04, 0x24}, "mov eax,DWORD PTR [esp]"},
        {"mov eax,[ddir+1000]", [] { mov(eax, dword_at(ddir, 1000)); }, {0x8B, 0x87, 0xE8, 0x03, 0x00, 0x00},
         "mov eax,DWORD PTR [edi+0x3e8]"},
        {"mov eax,[0x12345678]", [] { mov(eax, dword_at_address(0x12345678)); },
         {0x8B, 0x05, 0x78, 0x56, 0x34, 0x12}, "mov eax,DWORD PTR ds:0x12345678"},
        {"mov eax,[eax]", [] { mov(eax, dword_at(eax)); }, {0x8B, 0x00}, "mov eax,DWORD PTR [eax]"},
        {"mov [psp],eax", [] { mov(dword_at(psp), eax); }, {0x89, 0x06}, "mov DWORD PTR [esi],eax"},
        {"mov [ebx],eax", [] { mov(dword_at(ebx), eax); }, {0x89, 0x03}, "mov DWORD PTR [ebx],eax"},
        {"mov [psp+4],ebx", [] { mov(dword_at(psp, 4), ebx); }, {0x89, 0x5E, 0x04}, "mov DWORD PTR [esi+0x4],ebx"},
        {"mov [psp],5", [] { mov(dword_at(psp), 5); }, {0xC7, 0x06, 0x05, 0x00, 0x00, 0x00},
         "mov DWORD PTR [esi],0x5"},
        {"mov ebx,-7", [] { mov(ebx, -7); }, {0xBB, 0xF9, 0xFF, 0xFF, 0xFF}, "mov ebx,0xfffffff9"},
        {"lodsd", [] { lodsd(); }, {0xAD}, "lods eax,DWORD PTR ds:[esi]"},
        {"sub psp,4", [] { sub(psp, 4); }, {0x83, 0xEE, 0x04}, "sub esi,0x4"},
        {"sub psp,-128", [] { sub(psp, -128); }, {0x83, 0xEE, 0x80}, "sub esi,0xffffff80"},
        {"sub psp,128", [] { sub(psp, 128); }, {0x81, 0xEE, 0x80, 0x00, 0x00, 0x00}, "sub esi,0x80"},
        {"add psp,8", [] { add(psp, 8); }, {0x83, 0xC6, 0x08}, "add esi,0x8"},
        {"imul dword [psp]", [] { imul(dword_at(psp)); }, {0xF7, 0x2E}, "imul DWORD PTR [esi]"},
        {"imul eax,eax,127", [] { imul(eax, eax, 127); }, {0x6B, 0xC0, 0x7F}, "imul eax,eax,0x7f"},
        {"imul eax,eax,-128", [] { imul(eax, eax, -128); }, {0x6B, 0xC0, 0x80}, "imul eax,eax,0xffffff80"},
        {"imul eax,eax,128", [] { imul(eax, eax, 128); }, {0x69, 0xC0, 0x80, 0x00, 0x00, 0x00},
         "imul eax,eax,0x80"},
        {"shl dword [psp],1", [] { shl(dword_at(psp), 1); }, {0xD1, 0x26}, "shl DWORD PTR [esi],1"},
        {"shl dword [psp],2", [] { shl(dword_at(psp), 2); }, {0xC1, 0x26, 0x02}, "shl DWORD PTR [esi],0x2"},
        {"ret", [] { ret(); }, {0xC3}, "ret"},
        {"leave", [] { leave(); }, {0xC9}, "leave"},
        {"into", [] { into(); }, {0xCE}, "into"},
        {"nop", [] { nop(); }, {0x90}, "nop"},
    });
}

// The forms that the compile sides of the comparisons and the memory words
// lay down: register to register in the load direction (8B, 33, 0B), the
// narrow stores and loads, bound on the pair at an address, and cmp eax in
// its accumulator form even for a value that would fit a byte.
TEST(X86Asm, ThePrimitivesFormsHaveTheirEncoding) {
    // Some of these instructions have more than one valid encoding: mov ebx,eax could be 8B D8 or
    // 89 C3, and the disassembly reads the same for both. Only the byte comparison pins down the
    // choice. The 66 in front of the word store selects the 16-bit operand.
    expect_encodings({
        {"mov ebx,eax", [] { mov(ebx, eax); }, {0x8B, 0xD8}, "mov ebx,eax"},
        {"mov [ebx],al", [] { mov(byte_at(ebx), al); }, {0x88, 0x03}, "mov BYTE PTR [ebx],al"},
        {"mov [ebx],ax", [] { mov(word_at(ebx), ax); }, {0x66, 0x89, 0x03}, "mov WORD PTR [ebx],ax"},
        {"movzx eax,byte [eax]", [] { movzx(eax, byte_at(eax)); }, {0x0F, 0xB6, 0x00}, "movzx eax,BYTE PTR [eax]"},
        {"movzx eax,word [eax]", [] { movzx(eax, word_at(eax)); }, {0x0F, 0xB7, 0x00}, "movzx eax,WORD PTR [eax]"},
        {"bound eax,[0x12345678]", [] { bound(eax, qword_at_address(0x12345678)); },
         {0x62, 0x05, 0x78, 0x56, 0x34, 0x12}, "bound eax,QWORD PTR ds:0x12345678"},
        {"xor ebx,ebx", [] { xor_(ebx, ebx); }, {0x33, 0xDB}, "xor ebx,ebx"},
        {"or eax,eax", [] { or_(eax, eax); }, {0x0B, 0xC0}, "or eax,eax"},
        {"cmp eax,5", [] { cmp_eax(5); }, {0x3D, 0x05, 0x00, 0x00, 0x00}, "cmp eax,0x5"},
        {"dec ebx", [] { dec(ebx); }, {0x4B}, "dec ebx"},
        {"not dword [psp]", [] { not_(dword_at(psp)); }, {0xF7, 0x16}, "not DWORD PTR [esi]"},
    });
}

TEST(X86Asm, CallsAndJumpsAreRelativeToTheirEnd) {
    Redirected out;
    uint32_t at = out.address();
    // The call ends at at + 5, so its displacement is 0x100 - 5 = 0xFB. The jump after it ends at
    // at + 10 and goes back to at, which makes -10, or F6 FF FF FF.
    call(at + 0x100);
    jmp(at);
    Bytes b = out.emitted();
    EXPECT_EQ(b, (Bytes{0xE8, 0xFB, 0x00, 0x00, 0x00, 0xE9, 0xF6, 0xFF, 0xFF, 0xFF}));
    char call_text[32], jmp_text[32];
    // The buffer's address differs between runs, so the expected text is built from it, and the
    // disassembler is told the same start address to print absolute targets.
    snprintf(call_text, sizeof call_text, "call 0x%x", at + 0x100);
    snprintf(jmp_text, sizeof jmp_text, "jmp 0x%x", at);
    EXPECT_EQ(disassemble(b, at), (std::vector<std::string>{call_text, jmp_text}));
}

TEST(X86Asm, AForwardJumpIsPatchedInPlaceOrShortened) {
    Redirected out;
    uint32_t at = out.address();
    Patch d = jmp_forward();
    // The patch points at the displacement, one byte after the opcode E9. The four zero bytes are
    // only a placeholder until the target is known.
    EXPECT_EQ(d.at, at + 1);
    EXPECT_EQ(out.emitted(), (Bytes{0xE9, 0, 0, 0, 0}));

    // The long jump is five bytes, so 40 - 5 = 35 is stored.
    patch(d, at + 40);
    EXPECT_EQ(out.emitted(), (Bytes{0xE9, 35, 0, 0, 0}));

    // The short form ends at d + 1: it reaches 127 bytes past that, no more.
    EXPECT_TRUE(reaches(short_form(d), d.at + 1 + 127));
    EXPECT_FALSE(reaches(short_form(d), d.at + 1 + 128));
    EXPECT_TRUE(reaches(short_form(d), d.at + 1 - 128));
    // The short jump ends after two bytes, so the same target is now 40 - 2 = 38 away. The three
    // bytes saved become nops: the code keeps its length and nothing behind it moves.
    shorten(d, at + 40);
    EXPECT_EQ(out.emitted(), (Bytes{0xEB, 38, 0x90, 0x90, 0x90}));
    char text[32];
    snprintf(text, sizeof text, "jmp 0x%x", at + 40);
    EXPECT_EQ(disassemble(out.emitted(), at), (std::vector<std::string>{text, "nop", "nop", "nop"}));
}

TEST(X86Asm, OneByteHoldsMinus128To127) {
    // These are the limits of a sign-extended byte, on both sides of each edge. They decide
    // between the short and long operand forms.
    const struct {
        int32_t value;
        bool fits;
    } cases[] = {{-129, false}, {-128, true}, {127, true}, {128, false}};
    for (const auto& c : cases) EXPECT_EQ(fits_byte(c.value), c.fits) << c.value;
}

// A patch counts from the end of its displacement. A rel8 that cannot say
// the distance is a compiler fault: error 72, never a truncated byte. A
// rel32 says every distance.
TEST(X86Asm, APatchIsWrittenOnlyWhenItsDisplacementReaches) {
    const struct {
        Width width;
        int32_t distance;
        bool reaches;
    } cases[] = {
        {Width::rel8, 127, true},
        {Width::rel8, -128, true},
        {Width::rel8, 128, false},
        {Width::rel8, -129, false},
        {Width::rel32, 0x40000000, true},
        {Width::rel32, -0x40000000, true},
    };
    for (const auto& c : cases) {
        // A patch out of reach ends in an error report and does not come back, so each case runs
        // in a child. The session is created there before emission is redirected.
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            Redirected out;
            // jmp_forward makes a four-byte displacement, so the one-byte cases use a conditional
            // jump with its width given.
            Patch p = c.width == Width::rel8 ? jcc_forward(Cond::e, Width::rel8) : jmp_forward();
            // The value of a Width is its number of bytes. For rel8 and 127 the target is p.at + 1
            // + 127, the last address it can reach.
            uint32_t target = p.at + uint32_t(c.width) + uint32_t(c.distance);
            // A failed expectation inside the child would not count in the parent, so the child
            // ends with a status instead: 3 for a wrong answer from reaches(), 4 for wrong bytes.
            // This has to come before patch(), which does not return for a target out of reach.
            if (reaches(p, target) != c.reaches) _exit(3);
            patch(p, target);
            Bytes displacement(out.buffer + (p.at - out.address()), out.buffer + (sys.EmitRedirect - out.address()));
            Bytes expected(uint32_t(c.width));
            // The lowest byte comes first: 0x40000000 is stored as 00 00 00 40, and -128 in one
            // byte as 80.
            for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(uint32_t(c.distance) >> (8 * i));
            if (displacement != expected) _exit(4);
        });
        EXPECT_EQ(r.returned(), c.reaches) << c.distance << " status " << r.status;
        // For the unreachable targets, not returning is not enough, as a child could end early for
        // another reason. The message shows that it was the report of patch().
        if (!c.reaches) EXPECT_NE(r.output.find("Too many nested control structures"), std::string::npos) << r.output;
    }
}

TEST(X86Asm, RecognisesACallAndTurnsItIntoAJump) {
    Redirected out;
    uint32_t at = out.address();
    call(at + 77);
    uint32_t target = 0;
    // The target is worked out from the displacement and the address of the call, and comes back
    // through the second argument.
    ASSERT_TRUE(is_near_call(at, target));
    EXPECT_EQ(target, at + 77);
    // The opcode E8 becomes E9 in place, after which the same address is no longer recognised as a
    // call.
    call_to_jump(at);
    EXPECT_FALSE(is_near_call(at, target));
    EXPECT_EQ(out.emitted()[0], 0xE9);
}

TEST(X86Asm, RecognisesOnlyTheNineByteLiteralPush) {
    Redirected out;
    uint32_t at = out.address();
    // Three bytes of sub and six of mov with a dword value make the nine that are recognised. One
    // byte further on, the pattern no longer matches.
    sub(psp, 4);
    mov(dword_at(psp), -5);
    int32_t value = 0;
    ASSERT_TRUE(is_literal_push(at, value));
    EXPECT_EQ(value, -5);
    EXPECT_FALSE(is_literal_push(at + 1, value));
    // The push of a register, or a subtraction of 8, is not a literal.
    sub(psp, 4);
    mov(dword_at(psp), eax);
    // sub and the register store take only five bytes. Four nops fill them up to nine, so that the
    // next sequence starts at twice literal_push_size.
    nop(), nop(), nop(), nop();
    EXPECT_FALSE(is_literal_push(at + literal_push_size, value));
    // This sequence is nine bytes long as well and ends in a literal store; only the amount
    // subtracted tells it from a push of one cell.
    sub(psp, 8);
    mov(dword_at(psp), 1);
    EXPECT_FALSE(is_literal_push(at + 2 * literal_push_size, value));
}

}  // namespace
