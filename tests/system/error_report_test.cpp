// The error routine's report, byte for byte, and its way back to quit: the
// message line in all its forms, the stack, the threads, the call trace,
// processor exceptions and the "error word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "input/load_files.h"
#include "kernel/builtin_variables.h"
#include "kernel/errors.h"
#include "kernel/system_code.h"
#include "kernel/word_records.h"
#include "platform/dos/dos_drive.h"
#include "platform/frontends/host_keyboard.h"
#include "tests/support/error_child.h"
#include "tests/support/run_program.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

const std::string no_stack_interpreter = "\r\nStack: empty\r\nCalls: interpret \r\n";

TEST(ErrorReport, AnUnknownTokenAtTheConsole) {
    ChildRun run = run_error_child([] { raise_error_text(err_word_not_found, "foo"); });
    EXPECT_EQ(report_of(run), no_stack_interpreter + "foo : Word not found and not a number") << run.output;
    EXPECT_EQ(run.status, 1) << "an error was reported during the run";
}

struct MessageCase {
    const char* name;
    std::function<void()> raise;
    std::string line;
};

class MessageLine : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageLine, Format) {
    ChildRun run = run_error_child(GetParam().raise);
    EXPECT_EQ(report_of(run), no_stack_interpreter + GetParam().line) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    ErrorReport, MessageLine,
    ::testing::Values(
        MessageCase{"NumberOnly", [] { raise_error(err_stack_underflow); }, "Stack -> underflow"},
        MessageCase{"WithText", [] { raise_error_text(err_word_not_defined, "nosuch"); },
                    "nosuch : Word not defined"},
        MessageCase{"WithTextAndLine", [] { raise_error_line(err_still_compiling, "sq", 12); },
                    "sq (line #12) : Still in compile state (missing ;)"},
        MessageCase{"WithLineOnly", [] { raise_error_line(err_bad_header, nullptr, 7); },
                    "(line #7) : Invalid word header, can't update callers/calleds"},
        MessageCase{"UserError", [] { raise_user_error("boom"); }, "boom "},
        MessageCase{"NumberWithoutMessage", [] { raise_error(125); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorReport, TheStackIsShownInDecimalDeepestFirst) {
    ChildRun run = run_error_child([] {
        variable_cell(var_base) = 16;
        set_stack({1, -2, 26});
        raise_error(err_stack_underflow);
    });
    EXPECT_EQ(report_of(run), "\r\nStack: 1 -2 26 \r\nCalls: interpret \r\nStack -> underflow") << run.output;
}

TEST(ErrorReport, AStackPointerOutsideTheStackShowsAnEmptyStack) {
    ChildRun run = run_error_child([] {
        set_stack({5});
        sys.ForthParamSp = sys.ParamStackTop[0] - 68;  // below the block
        raise_error(err_stack_overflow);
    });
    EXPECT_EQ(report_of(run), no_stack_interpreter + "Stack -> overflow") << run.output;
}

TEST(ErrorReport, ThreadsAndTheActiveThread) {
    ChildRun run = run_error_child([] {
        sys.NbThreadsRunning = 3;
        for (int t : {0, 2, 5}) sys.ThreadLive[t] = 0xFF;
        sys.ActiveThreadNo = 2;
        sys.ForthParamSp = sys.ParamStackTop[2] - 4;
        *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = 9;
        sys.ForthReturnSp = sys.ReturnStackTop[2];
        raise_error(err_stack_underflow);
    });
    EXPECT_EQ(report_of(run),
              "\r\nThreads running: 0 2 5 \r\nActive thread was thread #2\r\nStack: 9 \r\n"
              "Thread #2\r\nStack -> underflow")
        << run.output;
}

// Code that leaves cells on the return stack, then jumps to the error with
// error 97: push each value (the last is the top cell).
uint32_t code_pushing_then_failing(const std::vector<uint32_t>& cells) {
    std::vector<uint8_t> code;
    uint32_t at = next_code_address();
    for (uint32_t v : cells) {
        code.push_back(0x68);  // push imm32
        append_dword(code, v);
    }
    code.push_back(0xB8);  // mov eax, 97
    append_dword(code, err_stack_underflow);
    code.push_back(0xE9);  // jmp raise_error
    append_dword(code, relocated(system_routines().raise_error) - (at + uint32_t(code.size()) + 4));
    return place_code(code);
}

uint32_t inside_code_of(const char* name) {
    const WordRecord* w = find_word(name);
    return w ? w->Code + 1 : 0;
}

TEST(ErrorReport, CallsAreNamedByTheWordsContainingThem) {
    ChildRun run = run_error_child([] {
        uint32_t own = next_code_address();  // in the Code Dict Area, in no word
        run_forth(code_pushing_then_failing({0x12345678, own, inside_code_of("memfree")}));
    });
    std::string report = report_of(run);
    EXPECT_TRUE(std::regex_match(report, std::regex("\r\nStack: empty\r\nCalls: memfree [0-9A-F]{8} "
                                                    "12345678 interpret \r\nStack -> underflow")))
        << run.output;
}

TEST(ErrorReport, NoTraceWhenTheTopCellIsNoCodeAddress) {
    ChildRun run = run_error_child([] { run_forth(code_pushing_then_failing({0x12345678})); });
    EXPECT_EQ(report_of(run), "\r\nStack: empty\r\nStack -> underflow") << run.output;
}

// Lines for the interpreter that quit restarts after the error.
void type_after_the_error(const char* lines) {
    platform::kbd_host_stop();
    int keys[2];
    if (pipe(keys) || write(keys[1], lines, strlen(lines)) != ssize_t(strlen(lines))) _exit(96);
    close(keys[1]);
    platform::kbd_host_start_fd(keys[0], true);
}

// The next line shows what is left: the word is not found, and memfree
// (left on the stack by the line after) is what it was before the
// definition began.
TEST(ErrorReport, TheOpenDefinitionIsForgottenWithItsCode) {
    fresh_boot();
    int32_t memfree_at_start = run_word("memfree").at(0);
    ChildRun run = run_error_child([] {
        type_after_the_error("broken\nmemfree nosuch\n");
        uint32_t w = create_header_named("broken");
        word_record(w)->Attributes |= attr::smudge;
        sys.DefWord = w;
        place_code({0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90});
        raise_error_text(err_word_not_found, "oops");
    });
    size_t report = run.output.find("oops : ");
    ASSERT_NE(report, std::string::npos) << run.output;
    std::string after = run.output.substr(report);
    EXPECT_NE(after.find("broken : Word not found and not a number"), std::string::npos) << run.output;
    EXPECT_NE(after.find("Stack: " + std::to_string(memfree_at_start) + " \r\nCalls: interpret \r\nnosuch : "),
              std::string::npos)
        << run.output;
}

// Two load files, the inner one loaded from the outer one's first line; the
// error strikes on the inner one's second line. Both are closed: the
// inner file's third line is never read.
TEST(ErrorReport, LoadFilesAreClosedAndTheInnerOneNamed) {
    std::string root = make_drive({"KALVO/STARTUP.FTH"});
    std::ofstream(root + "/OUTER.FTH") << "first\r\nsecond\r\n";
    std::ofstream(root + "/INNER.FTH") << "one\r\ntwo\r\nnever_read\r\n";
    ChildRun run = run_error_child([root] {
        platform::drive_init(root.c_str());
        load_file("OUTER");
        read_load_line();
        load_file("INNER");
        read_load_line();
        read_load_line();
        raise_error_text(err_word_not_found, "two");
    });
    std::filesystem::remove_all(root);
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\r\nFile: INNER\\.FTH  Line: [0-9]+  Col: [0-9]+\r\n"
                                                         "two : Word not found and not a number")))
        << run.output;
    EXPECT_EQ(run.output.find("never_read"), std::string::npos) << run.output;
}

struct ExceptionCase {
    const char* name;
    std::vector<uint8_t> code;
    const char* message;
};

class ProcessorException : public ::testing::TestWithParam<ExceptionCase> {};

TEST_P(ProcessorException, BecomesItsError) {
    ChildRun run = run_error_child([] { run_forth(place_code(GetParam().code)); });
    EXPECT_EQ(report_of(run), no_stack_interpreter + GetParam().message) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    ErrorReport, ProcessorException,
    ::testing::Values(
        // xor ecx,ecx; div ecx
        ExceptionCase{"DivisionByZero", {0x31, 0xC9, 0xF7, 0xF1},
                      "Division by zero or quotient too large (not 32-bits)"},
        // mov eax,0x80000000; cdq; mov ecx,-1; idiv ecx
        ExceptionCase{"QuotientTooLarge",
                      {0xB8, 0x00, 0x00, 0x00, 0x80, 0x99, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0xF9},
                      "Division by zero or quotient too large (not 32-bits)"},
        ExceptionCase{"Breakpoint", {0xCC}, "Interrupt 3 (break stop)"},
        // mov al,0x7F; add al,1; into
        ExceptionCase{"Overflow", {0xB0, 0x7F, 0x04, 0x01, 0xCE}, "Integer arithmetic overflow"},
        ExceptionCase{"InvalidOpcode", {0x0F, 0x0B}, "Illegal 386 code operation"},
        ExceptionCase{"GeneralProtection", {0xF4}, "Interrupt D"},
        // mov eax,[0]
        ExceptionCase{"PageFault", {0xA1, 0x00, 0x00, 0x00, 0x00}, "Interrupt E"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorReport, TheBoundCheckIsAMemoryException) {
    ChildRun run = run_error_child([] {
        // mov eax,32; bound eax,[bounds]; bounds 0..10 after the code
        uint32_t at = next_code_address();
        std::vector<uint8_t> code = {0xB8, 0x20, 0x00, 0x00, 0x00, 0x62, 0x05};
        append_dword(code, at + 12);
        code.push_back(0x90);
        append_dword(code, 0);
        append_dword(code, 10);
        run_forth(place_code(code));
    });
    EXPECT_EQ(report_of(run), no_stack_interpreter + "Memory exception") << run.output;
}

TEST(ErrorReport, AFaultShowsTheStackOfTheFaultingCode) {
    ChildRun run = run_error_child([] {
        // sub esi,4; mov dword [esi],7; ud2
        run_forth(place_code({0x83, 0xEE, 0x04, 0xC7, 0x06, 0x07, 0x00, 0x00, 0x00, 0x0F, 0x0B}));
    });
    EXPECT_EQ(report_of(run), "\r\nStack: 7 \r\nCalls: interpret \r\nIllegal 386 code operation") << run.output;
}

// A string as the string words make them: a 16-byte header, then the body.
struct {
    uint8_t header[16];
    char body[8];
} boom_string = {{4, 0, 0, 0, 5}, "boom"};

TEST(QuoteError, TheStringIsTheMessage) {
    ChildRun run = run_error_child([] {
        set_stack({int32_t(uintptr_t(boom_string.body))});
        word_quote_error();
    });
    EXPECT_EQ(report_of(run), no_stack_interpreter + "boom ") << run.output;
}

TEST(QuoteError, NeedsOneCell) {
    ChildRun run = run_error_child([] {
        set_stack({});
        word_quote_error();
    });
    EXPECT_EQ(report_of(run), no_stack_interpreter + "Stack -> underflow") << run.output;
}

}  // namespace
