// The memory words: the inline code of the dual-mode ones with and without
// ?safe (the bound check on DataLow..DataHigh), what every word reads and
// writes in execute state and compiled, the bracketed forms on the text
// screen and the BIOS data area, ? C? W?, and their errors.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "compiler/compiled_checks.h"
#include "platform/bios/bios_data.h"
#include "platform/process/memory_map.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"
#include "tests/support/inline_code.h"
#include "tests/support/run_program.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

std::string number(uint32_t v) { return forth_number(v); }

Bytes bound_check() { return Bytes{0x62, 0x05} + dword_bytes(KALVO_SYSVAR_ADDR(DataLow)); }

// A booted system with a scratch block of 16 bytes at the bottom of the data
// area: DataLow moves down over free memory as an allotment moves it.
class MemorySession : public CompilerSession {
public:
    static constexpr uint32_t scratch_size = 16;

    MemorySession() {
        sys.DataUsed += scratch_size;
        sys.DataLow -= scratch_size;
        scratch = sys.DataLow;
        std::memset(reinterpret_cast<void*>(uintptr_t(scratch)), 0, scratch_size);
    }
    uint32_t& cell(int i) { return reinterpret_cast<uint32_t*>(uintptr_t(scratch))[i]; }
    // The source with every "s" token replaced by the scratch address.
    std::string with_address(const std::string& source) const {
        std::string out;
        size_t at = 0;
        while (at <= source.size()) {
            size_t end = source.find(' ', at);
            if (end == std::string::npos) end = source.size();
            std::string token = source.substr(at, end - at);
            out += (token == "s" ? number(scratch) : token == "s+2" ? number(scratch + 2)
                    : token == "s+3" ? number(scratch + 3) : token == "s+4" ? number(scratch + 4) : token);
            if (end < source.size()) out += ' ';
            at = end + 1;
        }
        return out;
    }

    uint32_t scratch = 0;
};

struct DualRow {
    const char* word;
    uint32_t cells;          // the safe prefix's ?Stack<cells>Param
    Bytes before_bound;      // up to the point where the address is in EAX
    Bytes after_bound;
    bool overflow_trap;      // CE under ?iarithoverflow
};

const DualRow dual_rows[] = {
    {"@", 1, {0x8B, 0x06}, {0x8B, 0x00, 0x89, 0x06}, false},
    {"C@", 1, {0x8B, 0x06}, {0x0F, 0xB6, 0x00, 0x89, 0x06}, false},
    {"W@", 1, {0x8B, 0x06}, {0x0F, 0xB7, 0x00, 0x89, 0x06}, false},
    {"!", 2, {0xAD}, {0x8B, 0xD8, 0xAD, 0x89, 0x03}, false},
    {"C!", 2, {0xAD}, {0x8B, 0xD8, 0xAD, 0x88, 0x03}, false},
    {"W!", 2, {0xAD}, {0x8B, 0xD8, 0xAD, 0x66, 0x89, 0x03}, false},
    {"+!", 2, {0xAD}, {0x8B, 0xD8, 0xAD, 0x01, 0x03}, true},
    {"-!", 2, {0xAD}, {0x8B, 0xD8, 0xAD, 0x29, 0x03}, true},
};

TEST(MemoryWords, DualModeWordsCompileTheirRowWithAndWithoutSafe) {
    for (const DualRow& row : dual_rows) {
        for (bool trap : {false, true}) {
            CompilerSession s;
            set_switch(var_iarithoverflow, trap);
            Bytes tail = row.overflow_trap && trap ? Bytes{0xCE} : Bytes{};
            s.line(definition("u", row.word).c_str());
            EXPECT_EQ(body(s, "u"), row.before_bound + row.after_bound + tail) << row.word;
            set_switch(var_safe, true);
            s.line(definition("t", row.word).c_str());
            ExpectedCode safe = ExpectedCode().params(row.cells).bytes(row.before_bound + bound_check() + row.after_bound + tail);
            EXPECT_EQ(body(s, "t"), safe.at(s.word("t")->Code)) << row.word;
        }
    }
}

TEST(MemoryWords, TheMemoryEncodingsDecodeAsIntended) {
    CompilerSession s;
    s.line(": f C@ ; : w W! ; : p +! ;");
    set_switch(var_safe, true);
    s.line(": b @ ;");
    EXPECT_EQ(disassemble(body(s, "f")), (std::vector<std::string>{"mov eax,DWORD PTR [esi]", "movzx eax,BYTE PTR [eax]",
                                                                    "mov DWORD PTR [esi],eax"}));
    EXPECT_EQ(disassemble(body(s, "w")),
              (std::vector<std::string>{"lods eax,DWORD PTR ds:[esi]", "mov ebx,eax", "lods eax,DWORD PTR ds:[esi]",
                                        "mov WORD PTR [ebx],ax"}));
    EXPECT_EQ(disassemble(body(s, "p")),
              (std::vector<std::string>{"lods eax,DWORD PTR ds:[esi]", "mov ebx,eax", "lods eax,DWORD PTR ds:[esi]",
                                        "add DWORD PTR [ebx],eax"}));
    Bytes b = body(s, "b");
    std::vector<std::string> text = disassemble(Bytes(b.begin() + 5, b.end()));
    char bound[64];
    std::snprintf(bound, sizeof bound, "bound eax,QWORD PTR ds:0x%x", KALVO_SYSVAR_ADDR(DataLow));
    EXPECT_EQ(text, (std::vector<std::string>{"mov eax,DWORD PTR [esi]", bound, "mov eax,DWORD PTR [eax]",
                                              "mov DWORD PTR [esi],eax"}));
}

// Stores take no folded operand: the literals before them stay pushes.
TEST(MemoryWords, LiteralsBeforeAStoreStayInPlace) {
    CompilerSession s;
    s.line(": t 5 1000 ! ; : u 3 +! ;");
    EXPECT_EQ(body(s, "t"), (push_of(5) + push_of(1000) + Bytes{0xAD, 0x8B, 0xD8, 0xAD, 0x89, 0x03}));
    EXPECT_EQ(body(s, "u"), (push_of(3) + Bytes{0xAD, 0x8B, 0xD8, 0xAD, 0x01, 0x03}));
}

// The scratch cells start as 0x11223344 and 0xFFFFFF80.
struct AccessCase {
    const char* source;
    Stack stack;      // left by the source
    uint32_t cell0;   // the first scratch cell afterwards
};

const AccessCase access_cases[] = {
    {"s @", {0x11223344}, 0x11223344},
    {"s C@", {0x44}, 0x11223344},
    {"s+3 C@", {0x11}, 0x11223344},
    {"s+2 W@", {0x1122}, 0x11223344},
    // Byte and 16-bit fetches zero-extend.
    {"s+4 C@", {0x80}, 0x11223344},
    {"s+4 W@", {0xFF80}, 0x11223344},
    {"s+4 @", {-128}, 0x11223344},
    {"-1 s !", {}, 0xFFFFFFFF},
    // Byte and 16-bit stores write only their part.
    {"511 s C!", {}, 0x112233FF},
    {"74565 s W!", {}, 0x11222345},
    {"5 s +!", {}, 0x11223349},
    {"-5 s +!", {}, 0x1122333F},
    {"5 s -!", {}, 0x1122333F},
    {"7 s *!", {}, 0x11223344u * 7},
    {"-1 s *!", {}, uint32_t(-0x11223344)},
};

TEST(MemoryWords, EveryWordReadsAndWritesAlikeExecutedAndCompiled) {
    for (const AccessCase& c : access_cases) {
        for (int form = 0; form < 3; ++form) {
            MemorySession s;
            s.cell(0) = 0x11223344;
            s.cell(1) = 0xFFFFFF80;
            std::string source = s.with_address(c.source);
            const char* how = form == 0 ? "executed" : form == 1 ? "compiled" : "compiled with ?safe";
            if (form == 0) {
                s.line(source.c_str());
                EXPECT_EQ(s.stack(), c.stack) << c.source << " " << how;
            } else {
                set_switch(var_safe, form == 2);
                s.line((": t " + source + " ;").c_str());
                EXPECT_EQ(s.run_word("t"), c.stack) << c.source << " " << how;
            }
            EXPECT_EQ(s.cell(0), c.cell0) << c.source << " " << how;
            EXPECT_EQ(s.cell(1), 0xFFFFFF80u) << c.source << " " << how;
        }
    }
}

// The dividend is the stack's n, the cell the divisor.
TEST(MemoryWords, SlashStoreDividesTheOperandByTheCell) {
    struct Case {
        int32_t n, cell, quotient;
    };
    const Case cases[] = {{20, 4, 5}, {-7, 2, -3}, {7, -2, -3}, {3, 5, 0}, {INT_MIN, 1, INT_MIN}};
    for (const Case& c : cases) {
        MemorySession s;
        s.cell(0) = uint32_t(c.cell);
        s.line(s.with_address(forth_number(c.n) + " s /!").c_str());
        EXPECT_EQ(int32_t(s.cell(0)), c.quotient) << c.n << " / " << c.cell;
        EXPECT_EQ(s.stack(), Stack{});
    }
}

TEST(MemoryWords, OrdinaryWordsCompileAsCalls) {
    CompilerSession s;
    s.line(": t *! ; : u [W@] ;");
    Bytes t = body(s, "t");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(call_target(s.word("t"), 0), s.word("*!")->Code);
    EXPECT_EQ(call_target(s.word("u"), 0), s.word("[W@]")->Code);
}

TEST(MemoryWords, TheBoundAcceptsBothEndsOfTheDataArea) {
    MemorySession s;
    s.cell(0) = 0xA5;
    s.set_stack({int32_t(sys.DataLow)});
    s.line("C@");
    EXPECT_EQ(s.stack(), (Stack{0xA5}));
    // The last byte of the area: the bound compares the address only.
    *reinterpret_cast<uint8_t*>(uintptr_t(sys.DataHigh - 1)) = 0x3C;
    s.set_stack({0x77, int32_t(sys.DataHigh - 1)});
    s.line("C!");
    EXPECT_EQ(*reinterpret_cast<uint8_t*>(uintptr_t(sys.DataHigh - 1)), 0x77);
    s.set_stack({int32_t(sys.DataHigh)});
    s.line("C@");
    EXPECT_EQ(s.stack().size(), 1u);
}

// Outside the data area, in the test's own memory.
alignas(4) uint8_t outside[8];

TEST(MemoryWords, ParenthesisedFormsAndUnsafeCodeDoNotCheck) {
    CompilerSession s;
    uint32_t at = uint32_t(uintptr_t(outside));
    ASSERT_TRUE(at < sys.DataLow || at > sys.DataHigh);
    std::memcpy(outside, "\x44\x33\x22\x11\x80\xFF\xFF\xFF", 8);
    struct Case {
        std::string source;
        Stack stack;
        uint32_t first_cell;
    };
    const Case cases[] = {
        {number(at) + " (@)", {0x11223344}, 0x11223344},
        {number(at + 4) + " (C@)", {0x80}, 0x11223344},
        {number(at + 4) + " (W@)", {0xFF80}, 0x11223344},
        {"-2 " + number(at) + " (!)", {}, 0xFFFFFFFE},
        {"511 " + number(at) + " (C!)", {}, 0x112233FF},
        {"74565 " + number(at) + " (W!)", {}, 0x11222345},
        // Compiled without ?safe, the dual-mode words do not check either.
        {": t " + number(at) + " @ ; t", {0x11223344}, 0x11223344},
        {": t 9 " + number(at) + " +! ; t", {}, 0x1122334D},
    };
    for (const Case& c : cases) {
        std::memcpy(outside, "\x44\x33\x22\x11", 4);
        s.set_stack({});
        s.line(c.source.c_str());
        EXPECT_EQ(s.stack(), c.stack) << c.source;
        uint32_t first;
        std::memcpy(&first, outside, 4);
        EXPECT_EQ(first, c.first_cell) << c.source;
    }
}

TEST(MemoryWords, BracketedFormsReadTheScreenAndTheBiosDataArea) {
    CompilerSession s;
    auto* screen = reinterpret_cast<uint8_t*>(uintptr_t(platform::text_screen_base));
    std::memcpy(screen, "K\x1F" "A\x2E", 4);
    struct Case {
        uint32_t address;
        const char* word;
        int width;
    };
    const Case cases[] = {
        {platform::text_screen_base, "[@]", 4},
        {platform::text_screen_base, "[C@]", 1},
        {platform::text_screen_base + 2, "[W@]", 2},
        {0x44A, "[W@]", 2},   // the text columns
        {0x449, "[C@]", 1},   // the video mode
        {0x410, "[@]", 4},
        {0x10, "[C@]", 1},    // nothing there
        {0xFFFE, "[@]", 4},   // half below the mapped memory, half in it
    };
    for (const Case& c : cases) {
        s.set_stack({int32_t(c.address)});
        s.line(c.word);
        EXPECT_EQ(s.stack(), (Stack{int32_t(platform::linear_read(c.address, c.width))})) << c.word << " " << c.address;
    }
    s.set_stack({int32_t(platform::text_screen_base)});
    s.line("[@]");
    EXPECT_EQ(s.stack(), (Stack{0x2E411F4B}));
    s.line(": columns 1098 [W@] ;");
    EXPECT_EQ(s.run_word("columns"), (Stack{80}));
    s.set_stack({0x10});
    s.line("[C@]");
    EXPECT_EQ(s.stack(), (Stack{0xFF}));
}

struct ErrorCase {
    const char* source;  // "s" is the scratch cell, which holds `cell`
    int32_t cell;
    bool safe;           // ?safe on while a definition in the source compiles
    const char* message;
    const char* stack;   // the report's stack line, when it matters
};

const char underflow[] = "Stack -> underflow";
const char memory[] = "Memory exception";
const char overflow[] = "Integer arithmetic overflow";
const char division[] = "Division by zero or quotient too large (not 32-bits)";

const ErrorCase error_cases[] = {
    {"@", 0, false, underflow, nullptr},
    {"5 !", 0, false, underflow, nullptr},
    {"C@", 0, false, underflow, nullptr},
    {"1 W!", 0, false, underflow, nullptr},
    {"1 -!", 0, false, underflow, nullptr},
    {"1 *!", 0, false, underflow, nullptr},
    {"/!", 0, false, underflow, nullptr},
    {"(W@)", 0, false, underflow, nullptr},
    {"1 (C!)", 0, false, underflow, nullptr},
    {"[@]", 0, false, underflow, nullptr},
    {"?", 0, false, underflow, nullptr},
    {": t ! ; 1 t", 0, true, underflow, nullptr},
    // The text screen lies outside the data area. In execute state the
    // operands are still on the stack when the check fails.
    {"753664 @", 0, false, memory, "Stack: 753664 \r\n"},
    {"5 753664 !", 0, false, memory, "Stack: 5 753664 \r\n"},
    {"753664 C@", 0, false, memory, nullptr},
    {"1 753664 W!", 0, false, memory, nullptr},
    {"1 753664 +!", 0, false, memory, nullptr},
    {"2 753664 *!", 0, false, memory, nullptr},
    {"2 753664 /!", 0, false, memory, nullptr},
    {": t @ ; 753664 t", 0, true, memory, nullptr},
    {": t C! ; 1 753664 t", 0, true, memory, nullptr},
    // The ordinary words check in compiled code too, whatever ?safe says.
    {": t *! ; 2 753664 t", 0, false, memory, nullptr},
    {"2147483647 s +!", 1, false, overflow, nullptr},
    {"1 s -!", INT_MIN, false, overflow, nullptr},
    {"65536 s *!", 65536, false, overflow, nullptr},
    {": t s +! ; 2147483647 t", 1, false, nullptr, nullptr},
    {": t s -! ; 1 t", INT_MIN, false, nullptr, nullptr},
    {"5 s /!", 0, false, division, nullptr},
    {"0x80000000 s /!", -1, false, division, nullptr},
};

TEST(MemoryWords, ErrorsInExecuteStateAndInCompiledCode) {
    for (const ErrorCase& c : error_cases) {
        ChildRun r = run_in_child([&] {
            MemorySession s;
            s.cell(0) = uint32_t(c.cell);
            set_switch(var_safe, c.safe);
            s.line(s.with_address(c.source).c_str());
        });
        if (!c.message) {
            EXPECT_TRUE(r.returned()) << c.source << " printed " << r.output;
            continue;
        }
        EXPECT_FALSE(r.returned()) << c.source;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.source << " printed " << r.output;
        if (c.stack) {
            EXPECT_NE(r.output.find(c.stack), std::string::npos) << c.source << " printed " << r.output;
        }
    }
}

// +! and -! trap in compiled code only under ?iarithoverflow; compiled
// without it they wrap.
TEST(MemoryWords, CompiledPlusStoreWrapsOrTrapsAsTheSwitchSaid) {
    MemorySession s;
    s.cell(0) = 0x7FFFFFFF;
    s.line(s.with_address(": t 1 s +! ;").c_str());
    s.run_word("t");
    EXPECT_EQ(s.cell(0), 0x80000000u);
    ChildRun r = run_in_child([] {
        MemorySession s;
        s.cell(0) = 0x7FFFFFFF;
        set_switch(var_iarithoverflow, true);
        s.line(s.with_address(": t 1 s +! ;").c_str());
        s.run_word("t");
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find(overflow), std::string::npos) << r.output;
}

TEST(MemoryWords, QueryWordsPrintWhatTheyFetchAsDotDoes) {
    ChildRun r = run_in_child([] {
        MemorySession s;
        s.cell(0) = uint32_t(-5);
        s.line(s.with_address("s ? 32 s C? s W? s+2 C?").c_str());
        if (s.stack() != Stack{32}) _exit(3);
    });
    EXPECT_TRUE(r.returned()) << r.output;
    EXPECT_EQ(r.output, "-525165531255");
}

// Through the program, on the built-in variable DustThreshold (-1 after
// start-up) and on the text screen.
TEST(MemoryWords, TheProgramFetchesStoresAndRefusesTheScreen) {
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    ProgramRun run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive},
                                 "DustThreshold ?\nDustThreshold C?\n4 DustThreshold ! 20 DustThreshold /! "
                                 "DustThreshold @ .\n1 not .\n"
                                 // The top row of the screen is the blank line before the banner.
                                 "753664 [W@] .\n753664 @ .\n");
    const std::string& out = run.output;
    EXPECT_NE(out.find("DustThreshold ? -1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DustThreshold C? 255\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DustThreshold @ . 5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1 not . -2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("753664 [W@] . 1824\n"), std::string::npos) << out;
    EXPECT_NE(out.find("753664 @ . \nStack: 753664 \nCalls: interpret \nMemory exception\n"), std::string::npos) << out;
}

}  // namespace
