// The second-stack words: the shared check with its byte, what each word
// does to both stacks typed and compiled, underflow (error 99) and the
// refused ninth cell (error 100), which writes nothing outside the stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/machine.h"
#include "platform/process/exceptions.h"
#include "platform/process/host_exit.h"
#include "tests/support/child_reports.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"
#include "tests/support/inline_code.h"
#include "tests/support/run_program.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Thread 0's second stack, deepest first; set_second replaces it.
Stack second() {
    Stack out;
    for (uint32_t p = sys.SecondStackTop[0] - 4; p >= sys.SecondStackPtr[0]; p -= 4)
        out.push_back(*reinterpret_cast<int32_t*>(uintptr_t(p)));
    return out;
}

void set_second(const Stack& cells) {
    sys.SecondStackPtr[0] = sys.SecondStackTop[0];
    for (int32_t v : cells) {
        sys.SecondStackPtr[0] -= 4;
        *reinterpret_cast<int32_t*>(uintptr_t(sys.SecondStackPtr[0])) = v;
    }
}

struct RWord {
    const char* word;
    uint8_t cells;  // k, the byte after the call of the check
};

const RWord checked_words[] = {
    {"r>", 1},     {"r", 1},      {"rdup", 1},  {"rdrop", 1}, {"rswap", 2}, {"runder", 2},
    {"rover", 2},  {"rbelow", 3}, {"rabove", 3}, {"rrot", 3},  {"r-rot", 3},
};

uint32_t call_target_at(uint32_t address) {
    int32_t rel;
    std::memcpy(&rel, reinterpret_cast<const void*>(uintptr_t(address + 1)), 4);
    return address + 5 + uint32_t(rel);
}

// Every r-word but >r starts with a call of one shared check followed by
// its cell count; >r checks the parameter stack instead.
TEST(SecondStack, EachWordStartsWithTheCheckAndItsByte) {
    CompilerSession s;
    uint32_t check = 0;
    for (const RWord& w : checked_words) {
        const uint8_t* code = reinterpret_cast<const uint8_t*>(uintptr_t(find_word(w.word)->Code));
        ASSERT_EQ(code[0], 0xE8) << w.word;
        EXPECT_EQ(code[5], w.cells) << w.word;
        // The check returns to its byte, which with the next one is an add
        // of ECX to itself.
        EXPECT_EQ(disassemble(Bytes(code + 5, code + 7)).front(), w.cells == 2 ? "add cl,cl" : "add ecx,ecx")
            << w.word;
        uint32_t target = call_target_at(find_word(w.word)->Code);
        if (!check) check = target;
        EXPECT_EQ(target, check) << w.word << " calls another check";
    }
    const WordRecord* to_r = find_word(">r");
    bool calls_check = *reinterpret_cast<const uint8_t*>(uintptr_t(to_r->Code)) == 0xE8 &&
                       call_target_at(to_r->Code) == check;
    EXPECT_FALSE(calls_check);
}

struct Effect {
    const char* word;
    Stack params_in, second_in;
    Stack params_out, second_out;
};

const Effect effects[] = {
    {">r", {7, 8}, {1}, {7}, {1, 8}},
    {"r>", {7}, {1, 2}, {7, 2}, {1}},
    {"r", {7}, {1, 2}, {7, 2}, {1, 2}},
    {"rdup", {}, {1, 2}, {}, {1, 2, 2}},
    {"rdrop", {}, {1, 2}, {}, {1}},
    {"rswap", {}, {9, 1, 2}, {}, {9, 2, 1}},
    {"runder", {}, {9, 1, 2}, {}, {9, 2}},
    {"rover", {}, {9, 1, 2}, {}, {9, 1, 2, 1}},
    {"rbelow", {}, {9, 1, 2, 3}, {}, {9, 2, 3}},
    {"rabove", {}, {9, 1, 2, 3}, {}, {9, 1, 2, 3, 1}},
    {"rrot", {}, {9, 1, 2, 3}, {}, {9, 2, 3, 1}},
    {"r-rot", {}, {9, 1, 2, 3}, {}, {9, 3, 1, 2}},
    // The last free cell can be taken.
    {">r", {5}, {1, 2, 3, 4, 5, 6, 7}, {}, {1, 2, 3, 4, 5, 6, 7, 5}},
    {"rdup", {}, {1, 2, 3, 4, 5, 6, 7}, {}, {1, 2, 3, 4, 5, 6, 7, 7}},
    {"rabove", {}, {1, 2, 3, 4, 5, 6, 7}, {}, {1, 2, 3, 4, 5, 6, 7, 5}},
};

TEST(SecondStack, EachWordMovesTheCellsTypedAndCalled) {
    CompilerSession s;
    int n = 0;
    for (const Effect& e : effects) {
        s.set_stack(e.params_in);
        set_second(e.second_in);
        s.line(e.word);
        EXPECT_EQ(s.stack(), e.params_out) << e.word;
        EXPECT_EQ(second(), e.second_out) << e.word;
        std::string name = "r" + std::to_string(n++);
        s.line(definition(name, e.word).c_str());
        set_second(e.second_in);
        EXPECT_EQ(s.run_word(name.c_str(), e.params_in), e.params_out) << e.word << " compiled";
        EXPECT_EQ(second(), e.second_out) << e.word << " compiled";
    }
}

TEST(SecondStack, CellsComeBackInTheirOrder) {
    CompilerSession s;
    set_second({});
    s.line(": t >r >r >r 10 r> r r> r> ;");
    EXPECT_EQ(s.run_word("t", {1, 2, 3}), (Stack{10, 1, 2, 2, 3}));
    EXPECT_EQ(second(), (Stack{}));
}

struct ErrorCase {
    Stack params, second;
    const char* source;
    const char* message;
};

const char* const second_underflow = "Second stack -> underflow";
const char* const second_overflow = "Second stack -> overflow";

void expect_errors(const std::vector<ErrorCase>& cases) {
    expect_reports<ErrorCase>(cases, [](CompilerSession& s, const ErrorCase& c) {
        s.set_stack(c.params);
        set_second(c.second);
        s.line(c.source);
    });
}

TEST(SecondStack, TooFewCellsAreError99) {
    expect_errors({
        {{}, {}, "r>", second_underflow},
        {{}, {}, "r", second_underflow},
        {{}, {}, "rdup", second_underflow},
        {{}, {}, "rdrop", second_underflow},
        {{}, {1}, "rswap", second_underflow},
        {{}, {1}, "runder", second_underflow},
        {{}, {1}, "rover", second_underflow},
        {{}, {1, 2}, "rbelow", second_underflow},
        {{}, {1, 2}, "rabove", second_underflow},
        {{}, {1, 2}, "rrot", second_underflow},
        {{}, {1, 2}, "r-rot", second_underflow},
        {{}, {}, ": t r> ; t", second_underflow},
        // >r takes its cell from the parameter stack.
        {{}, {}, ">r", "Stack -> underflow"},
        {Stack(15, 1), {4}, "r", "Stack -> overflow"},
    });
}

// The eight cells below the top are the whole stack: a ninth push is
// refused by the check before it writes. The page below the stack is a
// guard that a write would fault on, so the child reports on its way out
// whether any fault was taken.
constexpr uint32_t no_fault_seen = 0xFFFF;
void report_faults_seen() {
    const char* text = platform::last_fault().number == no_fault_seen ? "[no fault]" : "[a fault was taken]";
    (void)!write(child_output::fd, text, std::strlen(text));
}

TEST(SecondStack, ANinthCellIsError100RefusedBeforeItWrites) {
    const char* pushes[] = {"9 >r", "rdup", "rover", "rabove",
                            "1 >r 2 >r 3 >r 4 >r 5 >r 6 >r 7 >r 8 >r 9 >r"};
    for (const char* source : pushes) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            bool nine_pushes = std::strlen(source) > 10;
            set_second(nine_pushes ? Stack{} : Stack{1, 2, 3, 4, 5, 6, 7, 8});
            const_cast<volatile platform::FaultRecord&>(platform::last_fault()).number = no_fault_seen;
            platform::register_restore(report_faults_seen);
            s.line(source);
        });
        EXPECT_FALSE(r.returned()) << source;
        EXPECT_NE(r.output.find(second_overflow), std::string::npos) << source << " printed " << r.output;
        EXPECT_NE(r.output.find("[no fault]"), std::string::npos) << source << " printed " << r.output;
    }
}

// The failing check leaves no trace of itself: the report's calls start at
// the word that used the r-word. The error empties the second stack.
TEST(SecondStack, TheReportNamesTheCallerAndTheStackIsEmptiedAfterwards) {
    ProgramRun run = run_program(KALVO_BIN, {"-m200"}, {}, ": t r> drop ;\nt\n1 >r 2 >r nosuch\nr\n");
    EXPECT_NE(run.output.find("Calls: t interpret \nSecond stack -> underflow"), std::string::npos) << run.output;
    size_t after = run.output.find("nosuch : Word not found");
    ASSERT_NE(after, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(second_underflow, after), std::string::npos) << run.output;
}

}  // namespace
