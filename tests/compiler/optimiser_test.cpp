// The optimising tier's pieces in the test process: the divisor's magic
// numbers against the processor's division, the reader of emitted code
// that decides whether the frame register survived, and the code that -O
// makes for the forms it takes over (what the default code calls, the tier
// does in line), run and compared with the default code's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compiler/optimiser/magic_divisor.h"
#include "compiler/optimiser/optimiser.h"
#include "compiler/optimiser/register_use.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

TEST(OptimiserMagic, QuotientsAreThoseOfTruncatingDivision) {
    std::vector<int32_t> divisors = {2, 3, 5, 6, 7, 9, 10, 11, 12, 25, 100, 641, 1000, 65535, 65537,
                                     0x7FFFFFFF, 0x40000001, -2, -3, -5, -7, -10, -100, -65537, INT32_MIN + 1};
    std::vector<int32_t> dividends = {0, 1, -1, 2, -2, 3, -3, 99, -99, 100, -100, INT32_MAX, INT32_MIN,
                                      INT32_MAX - 1, INT32_MIN + 1, 0x40000000, -0x40000000};
    std::mt19937 rng(17);
    for (int n = 0; n < 2000; ++n) dividends.push_back(int32_t(rng()));
    for (int n = 0; n < 200; ++n) {
        int32_t d = int32_t(rng()) >> (rng() % 31);
        if (d < -1 || d > 1) divisors.push_back(d);
    }
    for (int32_t d : divisors) {
        for (int32_t n : dividends) {
            if (n == INT32_MIN && d == -1) continue;
            ASSERT_EQ(optimiser::magic_quotient(n, d), n / d) << n << " / " << d;
        }
    }
}

// Byte sequences as the default forms emit them, and what the reader says.
TEST(OptimiserRegisterUse, OnlyStraightCodeThatLeavesEcxKeepsIt) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        bool keeps;
    } cases[] = {
        {"+", {0xAD, 0x01, 0x06}, true},
        {"xor and a literal push", {0xAD, 0x31, 0x06, 0x83, 0xEE, 0x04, 0xC7, 0x06, 1, 2, 3, 4}, true},
        {"a comparison with its skip", {0xAD, 0x33, 0xDB, 0x39, 0x06, 0x7D, 0x01, 0x4B, 0x89, 0x1E}, true},
        {"16777215 and", {0x81, 0x26, 0xFF, 0xFF, 0xFF, 0x00}, true},
        {"* with into", {0xAD, 0xF7, 0x2E, 0x89, 0x06, 0xCE}, true},
        {"C@ with the bound check", {0x8B, 0x06, 0x62, 0x05, 1, 2, 3, 4, 0x0F, 0xB6, 0x00, 0x89, 0x06}, true},
        {"mov ecx,[esi]", {0x8B, 0x0E}, false},
        {"inc ecx", {0x41}, false},
        {"xor ecx,ecx", {0x31, 0xC9}, false},
        {"add ecx,4", {0x83, 0xC1, 0x04}, false},
        {"cmp ecx,4 writes nothing", {0x83, 0xF9, 0x04}, true},
        {"a call", {0xE8, 0, 0, 0, 0}, false},
        {"a jump back", {0x90, 0xEB, 0xFD}, false},
        {"a jump out of the stretch", {0x74, 0x05, 0x90}, false},
        {"a return", {0xC3}, false},
        {"an unknown opcode", {0xF4}, false},
        {"an instruction cut short", {0x81, 0x26, 0xFF}, false},
    };
    for (const Case& c : cases) {
        CompilerSession s;
        uint32_t from = code_here_address();
        for (uint8_t b : c.code) emit_byte(b);
        EXPECT_EQ(optimiser::code_keeps_ecx(from, code_here_address()), c.keeps) << c.what;
    }
}

// The index register survives only code that writes neither ECX nor EDX;
// the room of a passed check follows ESI only through its constant steps,
// none of them on one side of a forward jump alone.
TEST(OptimiserRegisterUse, TheIndexAndTheStackPointerAreFollowed) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        bool keeps_edx;
        bool followed;
        int32_t moved;
    } cases[] = {
        {"+", {0xAD, 0x01, 0x06}, true, true, 4},
        {"a literal push", {0x83, 0xEE, 0x04, 0xC7, 0x06, 1, 2, 3, 4}, true, true, -4},
        {"lea esi,[esi+8]", {0x8D, 0x76, 0x08}, true, true, 8},
        {"a comparison with its skip", {0xAD, 0x33, 0xDB, 0x39, 0x06, 0x7D, 0x01, 0x4B, 0x89, 0x1E}, true, true, 4},
        {"mov edx,[esi+4]", {0x8B, 0x56, 0x04}, false, true, 0},
        {"cdq", {0x99}, false, true, 0},
        {"imul dword [esi]", {0xF7, 0x2E}, false, true, 0},
        {"mov edx,imm32", {0xBA, 1, 2, 3, 4}, false, true, 0},
        {"inc edx", {0x42}, false, true, 0},
        {"mov dl,al", {0x88, 0xC2}, false, true, 0},
        {"mov dh,al", {0x88, 0xC6}, false, true, 0},
        {"mov esi,eax", {0x8B, 0xF0}, true, false, 0},
        {"inc esi", {0x46}, true, false, 0},
        {"a lodsd jumped over", {0x74, 0x01, 0xAD}, true, false, 0},
        {"a call", {0xE8, 0, 0, 0, 0}, false, false, 0},
    };
    for (const Case& c : cases) {
        CompilerSession s;
        uint32_t from = code_here_address();
        for (uint8_t b : c.code) emit_byte(b);
        int32_t moved = 0;
        EXPECT_EQ(optimiser::code_keeps_ecx_edx(from, code_here_address()), c.keeps_edx) << c.what;
        EXPECT_EQ(optimiser::code_moves_esi_by(from, code_here_address(), moved), c.followed) << c.what;
        if (c.followed) {
            EXPECT_EQ(moved, c.moved) << c.what;
        }
    }
}

// Run-time parts that may be copied into a caller, and those that may not.
TEST(OptimiserRegisterUse, OnlyRunTimePartsThatCannotFailAreCopied) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        uint32_t length;  // 0: not copied
    } cases[] = {
        {"swap 4 * +", {0x8B, 0x06, 0x8B, 0x56, 0x04, 0x89, 0x46, 0x04, 0x89, 0x16, 0xC1, 0x26, 0x02, 0xAD, 0x01, 0x06, 0xC3},
         16},
        {"+", {0xAD, 0x01, 0x06, 0xC3}, 3},
        {"a record read through EDI", {0x8B, 0x87, 0x10, 0x02, 0, 0, 0x01, 0x06, 0xC3}, 8},
        {"@ reads any address", {0x8B, 0x06, 0x8B, 0x00, 0x89, 0x06, 0xC3}, 0},
        {"dup pushes below the entry", {0x8B, 0x06, 0x83, 0xEE, 0x04, 0x89, 0x06, 0xC3}, 0},
        {"+ with into", {0xAD, 0x01, 0x06, 0xCE, 0xC3}, 0},
        {"a call", {0xE8, 0, 0, 0, 0, 0xC3}, 0},
        {"a store at EDI", {0x89, 0x07, 0xC3}, 0},
        {"a read beyond the data directory", {0x8B, 0x87, 0x00, 0x00, 0x01, 0x00, 0xC3}, 0},
        {"idiv", {0xAD, 0x99, 0xF7, 0x3E, 0xC3}, 0},
        {"ECX written", {0x8B, 0x0E, 0xC3}, 0},
        {"no return within the limit", {0xAD, 0xAD, 0xAD}, 0},
    };
    for (const Case& c : cases) {
        CompilerSession s;
        uint32_t from = code_here_address();
        for (uint8_t b : c.code) emit_byte(b);
        EXPECT_EQ(optimiser::copyable_routine_length(from, 48), c.length) << c.what;
    }
}

std::string listing(const WordRecord* w) {
    auto* p = reinterpret_cast<const uint8_t*>(uintptr_t(w->Code));
    std::string text;
    for (const std::string& line : disassemble(std::vector<uint8_t>(p, p + w->Size), w->Code)) text += line + "\n";
    return text;
}

std::string call_of(const char* name) {
    char text[32];
    std::snprintf(text, sizeof text, "call 0x%x", find_word(name)->Code);
    return text;
}

// With -O the loop words, the loop indices, swap and / by a literal are in
// line, swap op swap works on the second cell, a comparison or a dup and
// a mask feed the branch's test; the results are the default code's.
// The forms that the tier makes at each emission point, with the compiler
// of whole definitions off (it compiles every definition with a loop again).
struct FormsAtEachEmissionPoint {
    FormsAtEachEmissionPoint() { optimiser_whole_definitions(false); }
    ~FormsAtEachEmissionPoint() { optimiser_whole_definitions(true); }
};

TEST(OptimiserCode, LoopsIndicesSwapAndDivisionAreInLine) {
    FormsAtEachEmissionPoint forms;
    struct Case {
        const char* definition;
        Stack input;
        std::vector<std::string> absent;  // from the -O listing: instructions, or calls of these words
        std::string present;              // in it
    } cases[] = {
        // The innermost index read from EDX, the others from the frame at
        // ECX; the word called only when its overflow check fails.
        // The loop's end in line (rt_enddo called only to close the frame),
        // the index stepped in EDX and stored into the frame.
        {": t 0 10 0 do i + loop ;", {}, {}, "mov eax,edx"},
        {": t 0 10 0 do 1 + loop ;", {}, {}, "mov DWORD PTR [ecx+0x8],edx"},
        {": t 0 10 0 do 1 + loop ;", {}, {}, "cmp edx,DWORD PTR [ecx+0x4]"},
        {": t 0 4 0 do 3 0 do i j + + loop loop ;", {}, {}, "mov eax,DWORD PTR [ecx-0x8]"},
        // (rt_+enddo is called only where the stack is below empty, to
        // raise its error.)
        {": t 0 0 10 do i + -3 +loop ;", {}, {}, "add edx,0xfffffffd"},
        {": t swap ;", {1, 2}, {"xchg"}, "mov DWORD PTR [esi+0x4],eax"},
        {": t 7 / ;", {-100}, {"idiv"}, "imul DWORD PTR [esi]"},
        {": t -8 / ;", {-100}, {"idiv"}, "sar eax,0x3"},
        {": t / ;", {-100, 7}, {"xchg"}, "idiv ebx"},
        {": t < if 1 else 2 then ;", {3, 4}, {"dec"}, "lea esi,[esi+0x4]"},
        {": t 5 >= if 1 else 2 then ;", {3}, {"dec"}, "cmp eax,0x5"},
        {": t swap 1 + swap ;", {5, 9}, {"mov edx"}, "inc DWORD PTR [esi+0x4]"},
        {": t swap -300 and swap ;", {-1, 9}, {"mov edx"}, "and DWORD PTR [esi+0x4],0xfffffed4"},
        {": t dup 7 < if 1 else 2 then ;", {3}, {"lods"}, "cmp eax,0x7"},
        {": t dup 1 and if 1 else 2 then ;", {3}, {"lods"}, "test eax,0x1"},
        // The ordinary words' checks in line; the word called where it fails.
        {": t rot 0 + ;", {1, 2, 3}, {}, "mov DWORD PTR [esi+0x8],edx"},
        {": t -rot 0 + ;", {1, 2, 3}, {}, "mov DWORD PTR [esi+0x8],ebx"},
        {": t ddup 0 + ;", {1, 2}, {}, "sub esi,0x8"},
        {": t tuck 0 + ;", {1, 2}, {}, "mov DWORD PTR [esi+0x8],eax"},
        {": t dswap 0 + ;", {1, 2, 3, 4}, {}, "mov DWORD PTR [esi+0xc],eax"},
        {": t >r 5 r> 0 + ;", {1}, {}, "mov DWORD PTR [edx],ebx"},
        {": t >r r r> 0 + ;", {1}, {}, "mov ebx,DWORD PTR [edx]"},
        {": t ' negate execute 0 + ;", {4}, {}, "call eax"},
        {": t mod 0 + ;", {-17, 5}, {}, "idiv ebx"},
        {": t /mod 0 + ;", {17, -5}, {}, "idiv ebx"},
        // A child's head through its record, its run-time part copied.
        {": a build> allot drop does> swap 1 + 4 * + ; 4 a v : t 7 2 v ! 2 v @ ;", {}, {}, "shl DWORD PTR [esi],0x2"},
        // A cell array's element: the address made in EAX, the index
        // scaled; a literal index folded.
        {": a build> allot drop does> swap 4 * + ; 4 a v : t 7 2 v ! v @ ;", {1}, {"v"}, "shl eax,0x2\nadd eax,DWORD PTR [edi+"},
        {": a build> allot drop does> swap 4 * + ; 4 a v : t 7 2 v ! 2 v @ ;", {}, {"v", "shl"}, "add eax,0x8\nsub esi,0x4"},
        {": a build> allot drop does> swap 12 * + ; 48 a v : t 7 over v ! v @ ;", {2}, {"v"}, "imul eax,eax,0xc"},
        {": a build> allot drop does> swap + ; 8 a v : t 9 over v ! v @ ;", {3}, {"v"}, "add eax,DWORD PTR [edi+"},
        // One that pops the address first takes it in EAX, never pushed.
        {": b build> ballot drop does> + ; 8 b w : t 7 2 w C! 2 w C@ ;", {}, {"mov DWORD PTR [esi],eax\nlods"},
         "add DWORD PTR [esi],eax"},
        // A push that the next general form pops at once is not made.
        {": t dup * ;", {7}, {"lods"}, "imul DWORD PTR [esi]"},
        {": t 0 4 0 do i + loop ;", {}, {"lods"}, "add ebx,eax"},
        {": t 0 3 0 do 4 0 do i j + + loop loop ;", {}, {}, "add DWORD PTR [esi],eax"},
        {": t over - ;", {3, 10}, {"lods"}, "sub DWORD PTR [esi],eax"},
        // A small definition that cannot fail is copied in line; one with
        // an overflow trap stays a call, as does one that pushes below its
        // cells.
        {": sq dup * ; : t sq 1 + ;", {7}, {"sq"}, "imul DWORD PTR [esi]"},
        {": inc2 1 + 1 + ; : t 0 5 0 do inc2 i + loop ;", {}, {"inc2"}, "mov eax,edx"},
        {"-1 ?iarithoverflow ! : ov 1 + ; 0 ?iarithoverflow ! : t ov 0 + ;", {3}, {"into"}, "call"},
        {": dd dup ; : t dd + ;", {3}, {}, "call"},
        // over before a byte array's child: the address added to the copy
        // in EAX; a store takes its address from EAX, never pushed.
        {": b build> ballot drop does> + ; 8 b w : t 9 3 over w C! 3 w C@ ;", {}, {"lods eax,DWORD PTR ds:[esi]\nmov ebx,eax"},
         "add eax,DWORD PTR [edi+"},
        // + and - with a literal after a multiplication work on EAX.
        {": t 3 * 1 + ;", {5}, {"inc DWORD PTR [esi]"}, "inc eax"},
        {": t 7 * 100 - -1 + ;", {-5}, {"sub DWORD PTR [esi]"}, "sub eax,0x64\ndec eax"},
        {": t dup * 0x80000000 + ;", {-9}, {}, "add eax,0x80000000"},
        // A sum kept on the stack across a loop is kept in EBX as well: the
        // head loads it, the fold works on it and stores it; a body that
        // leaves EBX unknown loads it again before the jump back, and a
        // loop whose body does not use it has nops for the load.
        {": t 0 5 0 do i 3 * - loop ;", {}, {"sub DWORD PTR [esi],eax"}, "sub ebx,eax\nmov DWORD PTR [esi],ebx"},
        {": t -1 5 0 do i 1 + xor 9 or loop ;", {}, {}, "xor ebx,eax"},
        {": t 7 0 5 0 do i + swap loop ;", {}, {}, "mov DWORD PTR [esi],edx\nmov ebx,DWORD PTR [esi]\n"},
        {": t 5 0 do i drop loop ;", {7}, {"mov ebx,DWORD PTR [esi]\n"}, "nop\nnop"},
        {": t 0 3 0 do 4 0 do j i + + loop 1 + loop ;", {}, {}, "mov ebx,DWORD PTR [esi]\nlea"},
        // A form that begins by loading the top cell takes it from EAX after
        // a push or a store of EAX, or from EBX where that holds it; a
        // variable's head is its push alone.
        {": t 3 * dup + ;", {5}, {"lods"}, "imul eax,eax,0x3\nmov DWORD PTR [esi],eax\nadd DWORD PTR [esi],eax"},
        {": t 5 0 do dup 3 * + loop ;", {2}, {}, "mov eax,ebx\nsub esi,0x4"},
        {"variable v 9 v ! : t 0 3 0 do i drop v @ 1 + + loop ;", {}, {"v", "mov eax,DWORD PTR [esi]\nmov eax,DWORD PTR [eax]"},
         "mov eax,DWORD PTR [eax]\ninc eax"},
        // + - and or xor with a literal after a push of EAX work on EAX; a
        // dup before an and that a test consumes stays for the bit test.
        {": t 0 4 0 do i 1 + + loop ;", {}, {"inc DWORD PTR [esi]"}, "sub esi,0x4\ninc eax\nmov DWORD PTR [esi],eax"},
        {": t 0 4 0 do i 6 xor 3 and + loop ;", {}, {"xor DWORD PTR [esi]"}, "xor eax,0x6\nand eax,0x3"},
        {": t dup 1 and if 5 then ;", {3}, {"and eax,0x1"}, "test eax,0x1"},
        {"-1 ?iarithoverflow ! : t 0 3 0 do i 5 + + loop ; 0 ?iarithoverflow !", {}, {}, "add eax,0x5\nmov DWORD PTR [esi],eax\ninto"},
        // A flag that EAX holds is tested there: a push of it taken back, a
        // store of it into the top cell left out.
        {": t 0 5 0 do i if 1 + then loop ;", {}, {}, "mov eax,edx\nor eax,eax\nje"},
        {"variable v 3 v ! : t 0 3 0 do i drop v @ if 1 + then loop ;", {}, {}, "mov eax,DWORD PTR [eax]\nlea esi,[esi+0x4]\nor eax,eax"},
        // The last word of a definition stays its tail jump.
        {": t rot ;", {1, 2, 3}, {"mov"}, "jmp"},
    };
    for (const Case& c : cases) {
        Stack plain;
        {
            CompilerSession s;
            s.line(c.definition);
            plain = s.run_word("t", c.input);
        }
        CompilerSession s({"-m2000", "-O"});
        s.line(c.definition);
        std::string text = listing(s.word("t"));
        for (const std::string& absent : c.absent) {
            std::string what = find_word(absent.c_str()) ? call_of(absent.c_str()) : absent;
            EXPECT_EQ(text.find(what), std::string::npos) << c.definition << ": " << what << "\n" << text;
        }
        EXPECT_NE(text.find(c.present), std::string::npos) << c.definition << "\n" << text;
        EXPECT_EQ(s.run_word("t", c.input), plain) << c.definition;
    }
}

}  // namespace

namespace {

// A room check that passed makes the next ones needless while the stack
// is no deeper and nothing calls; a deeper push, a call or a branch target
// checks again. The results are the default code's.
TEST(OptimiserCode, RoomChecksAreMadeOnlyWhereTheStackIsDeeper) {
    FormsAtEachEmissionPoint forms;
    struct Case {
        const char* definition;
        size_t checks;
    } cases[] = {
        {": t 0 3 0 do 4 0 do i j xor j + + loop loop ;", 2},            // i, then j deeper; the second j not
        {": t 0 3 0 do 4 0 do i j + j + i + + loop loop ;", 2},
        {": t 0 3 0 do 4 0 do i j + h j + + loop loop ;", 3},            // the call: j checked again
        {": t 0 3 0 do 4 0 do i j + if j + then j + loop loop ;", 3},   // after then (a branch target): again
        {": t 0 3 0 do 4 0 do i j + if then j + loop loop ;", 3},
        {": t 0 3 0 do 4 0 do i dup j + * + loop loop ;", 2},            // dup deeper: j checked
    };
    for (const Case& c : cases) {
        std::string definitions = std::string(": h dup drop ; ") + c.definition;  // h pushes: called
        Stack plain;
        {
            CompilerSession s;
            s.line(definitions.c_str());
            plain = s.run_word("t", {});
        }
        CompilerSession s({"-m2000", "-O"});
        s.line("0 ?safe !");
        s.line(definitions.c_str());
        std::string text = listing(s.word("t"));
        // The check's first instruction: ESI + 60, compared with the stack top.
        const std::string check = "lea eax,[esi+0x3c]";
        size_t checks = 0;
        for (size_t at = text.find(check); at != std::string::npos; at = text.find(check, at + 1)) ++checks;
        EXPECT_EQ(checks, c.checks) << c.definition << "\n" << text;
        EXPECT_EQ(s.run_word("t", {}), plain) << c.definition;
    }
}

}  // namespace
