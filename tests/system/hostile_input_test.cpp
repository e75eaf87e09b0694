// Input that once ended or lost the session, each run in a child process:
// every fault is a numbered report with the prompt back, and a recovery
// that keeps faulting ends the program cleanly instead of looping. Then a
// bounded fuzz of generated code from a fixed seed.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::make_drive;
using kalvo::testing::ProgramRun;
using kalvo::testing::run_program;

// The line after every input: it must still compile and run.
const std::string prompt_check = ": t 2 3 + . ; t\n";
const std::string prompt_works = ": t 2 3 + . ; t 5";

ProgramRun run_session(const std::string& input, const std::vector<std::string>& args = {"-m200"},
                       const std::vector<std::pair<std::string, std::string>>& files = {},
                       int break_after_ms = -1) {
    auto fresh = [] {
        return make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    };
    // The sessions write no file: those without files of their own share
    // one drive, made once per test process.
    static const std::string shared = fresh();
    std::string drive = files.empty() ? shared : fresh();
    for (const auto& [name, bytes] : files) std::ofstream(drive + "/" + name, std::ios::binary) << bytes;
    return run_program(KALVO_BIN, args, {"KALVO_DRIVE=" + drive}, input, {{}, 10000, break_after_ms});
}

struct Row {
    const char* what;
    const char* input;
    const char* report;  // the report's message line holds this
};

const Row reported[] = {
    {"DS loaded with the null selector", ": w [[ 31 C0 8E D8 CC ]] ; w", "Interrupt 3 (break stop)"},
    {"DS loaded with the code selector, then a write", ": w [[ 0E 1F ]] ; w", "Interrupt D"},
    {"DS null, then a read", ": w [[ 31 C0 8E D8 8B 00 ]] ; w", "Interrupt D"},
    {"the trap flag set", ": w [[ 9C 81 0C 24 00 01 00 00 9D ]] ; w", "Interrupt 1 (step by step)"},
    {"ES loaded with the null selector", ": w [[ 31 C0 8E C0 ]] ; w", "Interrupt D"},
    {"GS loaded with the null selector", ": w [[ 31 C0 8E E8 ]] ; w", "Interrupt D"},
    {"the alignment-check flag set", ": w [[ 9C 81 0C 24 00 00 04 00 9D ]] ; w", "Interrupt 11 (alignment check)"},
    {"a popf of the return address", ": w [[ 9D ]] ; w", "Interrupt C (Stack error)"},
    {"the return address overwritten", ": w [[ 5D 50 ]] ; w", "Interrupt C (Stack error)"},
    {"the direction flag left set", ": w [[ FD ]] ; w 1 0 /", "Division by zero"},
    {"endless recursion", ": w [[ E8 FB FF FF FF ]] ; w", "Interrupt C (Stack error)"},
    {"pushes past the parameter stack, unchecked", ": w 100000 0 do 1 loop ; w", "Stack -> overflow"},
    {"an unmasked x87 exception",
     ": w [[ 83 EC 04 C7 04 24 7B 03 00 00 D9 2C 24 83 C4 04 D9 EE D9 E8 D8 F1 9B ]] ; w",
     "Interrupt 10 (arith coprocessor error)"},
    {"an unmasked SSE exception",
     ": w [[ 83 EC 04 C7 04 24 00 1D 00 00 0F AE 14 24 83 C4 04 0F 57 C0 0F 5E C0 ]] ; w",
     "Interrupt 13 (SIMD arithmetic exception)"},
};

TEST(HostileInput, EachFaultIsReportedAndThePromptComesBack) {
    for (const Row& row : reported) {
        ProgramRun run = run_session(std::string(row.input) + "\n" + prompt_check);
        EXPECT_EQ(run.status, 1) << row.what << "\n" << run.output << run.errors;
        EXPECT_NE(run.output.find("\nCalls: "), std::string::npos) << row.what << "\n" << run.output;
        EXPECT_NE(run.output.find(row.report), std::string::npos) << row.what << "\n" << run.output;
        EXPECT_NE(run.output.find(prompt_works), std::string::npos) << row.what << "\n" << run.output;
    }
}

// The report needs the cell of ?ok (record 10 of the data directory) for
// the prompt: user code points that record away, so every return to the
// prompt faults again. After a few, the program ends with a line on
// standard error.
TEST(HostileInput, ARecoveryThatKeepsFaultingEndsTheProgram) {
    ProgramRun run = run_session(": w [[ C7 87 AA 00 00 00 00 00 00 F0 CC ]] ; w\n" + prompt_check);
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_NE(run.errors.find("while recovering from an earlier one"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find(prompt_works), std::string::npos) << run.output;
}

// At run time a layout without the key names is refused; the one in use
// stays and still names the keys.
TEST(HostileInput, KbdFileWithATooShortLayoutKeepsTheOneInUse) {
    ProgramRun run = run_session("fkeys KEY_F1 . kalvo\ns\" ZERO.KKB\" KbdFile\nfkeys KEY_F1 . kalvo\n" + prompt_check,
                                 {"-m200"}, {{"ZERO.KKB", std::string(2, '\0')}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Bad keyboard file format"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Invalid key file"), std::string::npos) << run.output;
    size_t first = run.output.find("KEY_F1 . kalvo ");
    ASSERT_NE(first, std::string::npos) << run.output;
    size_t second = run.output.find("KEY_F1 . kalvo ", first + 1);
    ASSERT_NE(second, std::string::npos) << run.output;
    auto code_at = [&](size_t at) {
        size_t start = at + 15;
        return run.output.substr(start, run.output.find('\n', start) - start);
    };
    EXPECT_EQ(code_at(first), code_at(second));
    EXPECT_FALSE(code_at(first).empty());
    EXPECT_NE(run.output.find(prompt_works), std::string::npos) << run.output;
}

TEST(HostileInput, ABlockTooSmallForTheSystemIsRefused) {
    for (const char* option : {"-m0", "-m1"}) {
        ProgramRun run = run_session(prompt_check, {option});
        EXPECT_EQ(run.status, 1) << option << "\n" << run.output;
        EXPECT_NE(run.output.find("Not hight enought memory."), std::string::npos) << option << "\n" << run.output;
        EXPECT_EQ(run.output.find("KALVO v"), std::string::npos) << option << "\n" << run.output;
    }
}

}  // namespace

namespace {

// ---- A bounded fuzz of generated code ------------------------------------

// Short snippets of generated code built from fragments that break the
// machine's assumptions: segment loads, flags, stack pointers, wild jumps,
// calls and writes, traps and privileged instructions.
class Snippets {
public:
    explicit Snippets(uint32_t seed) : random_(seed) {}

    std::string next() {
        std::string hex;
        int fragments = 1 + int(pick(3));
        for (int i = 0; i < fragments; ++i) fragment(hex);
        return hex;
    }

private:
    std::mt19937 random_;

    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
    template <class T, size_t N>
    T one_of(const T (&values)[N]) {
        return values[pick(N)];
    }

    static void bytes(std::string& hex, std::initializer_list<int> list) {
        static const char digits[] = "0123456789ABCDEF";
        for (int b : list) {
            hex += digits[(b >> 4) & 15];
            hex += digits[b & 15];
            hex += ' ';
        }
    }
    static void dword(std::string& hex, uint32_t v) {
        bytes(hex, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
    }

    // Addresses far from the system's own structures: unmapped ones, the
    // screen memories, and the upper half of the high pool, which the
    // sessions here never reach.
    uint32_t wild_address() {
        switch (pick(5)) {
            case 0: return 0x100;
            case 1: return 0xDEAD0000;
            case 2: return 0xB8000 + (pick(0x8000) & ~3u);
            case 3: return 0xA0000 + (pick(0x10000) & ~3u);
            default: return 0x22000000 + (pick(0x2000000) & ~3u);
        }
    }

    void fragment(std::string& hex) {
        switch (pick(10)) {
            case 0: {  // mov ax, selector; mov sreg, ax
                const uint32_t selectors[] = {0, 0x0F, 0x23, 0x2B, 0x33, pick(0x10000)};
                uint32_t s = one_of(selectors);
                const int sreg[] = {0xD8, 0xC0, 0xE0, 0xE8, 0xD0};
                bytes(hex, {0x66, 0xB8, int(s & 0xFF), int(s >> 8), 0x8E, one_of(sreg)});
                break;
            }
            case 1: {  // pushf; or dword [esp], flag; popf
                const uint32_t flags[] = {0x100, 0x400, 0x4000, 0x40000};
                bytes(hex, {0x9C, 0x81, 0x0C, 0x24});
                dword(hex, one_of(flags));
                bytes(hex, {0x9D});
                break;
            }
            case 2: {  // add esp, n  or  mov esp, address
                const uint32_t moves[] = {4, 8, 0x1000, uint32_t(-0x10000), uint32_t(-4)};
                if (pick(2)) {
                    bytes(hex, {0x81, 0xC4});
                    dword(hex, one_of(moves));
                } else {
                    bytes(hex, {0xBC});
                    dword(hex, wild_address());
                }
                break;
            }
            case 3:  // mov eax, address; jmp eax  or  call eax
                bytes(hex, {0xB8});
                dword(hex, wild_address());
                bytes(hex, {0xFF, pick(2) ? 0xE0 : 0xD0});
                break;
            case 4:  // mov eax, address; mov dword [eax], value
                bytes(hex, {0xB8});
                dword(hex, wild_address());
                bytes(hex, {0xC7, 0x00});
                dword(hex, uint32_t(random_()));
                break;
            case 5: {  // traps and privileged instructions
                const int traps[][4] = {{0xCC}, {0x0F, 0x0B}, {0xF4}, {0xFA}, {0xEC}, {0xCE}, {0x31, 0xC9, 0xF7, 0xF1}};
                const int(&t)[4] = traps[pick(7)];
                for (int b : t)
                    if (b) bytes(hex, {b});
                break;
            }
            case 6:  // mov esi, address; lodsd: the parameter stack pointer sent away
                bytes(hex, {0xBE});
                dword(hex, wild_address());
                bytes(hex, {0xAD});
                break;
            case 7: {  // stack traffic around the return address
                const int ops[] = {0x58, 0x50, 0x5D, 0x55, 0x9D, 0x9C};
                bytes(hex, {one_of(ops)});
                break;
            }
            case 8:  // std, cld
                bytes(hex, {pick(2) ? 0xFD : 0xFC});
                break;
            default:  // mov dword [edi + n], value: the data directory written over
                bytes(hex, {0xC7, 0x47, int(pick(64) * 4)});
                dword(hex, uint32_t(random_()));
                break;
        }
    }
};

constexpr int fuzz_shards = 8;
constexpr int snippets_per_shard = 40;

class GeneratedCodeFuzz : public ::testing::TestWithParam<int> {};

// Every snippet ends in a report with the prompt back (or in no fault at
// all), in a loop that the break key ends, or in the clean end of a
// recovery that kept faulting; never in a death by signal or a hang.
TEST_P(GeneratedCodeFuzz, NoSnippetCrashesOrHangsTheHost) {
    Snippets snippets(0x4B414C56u + uint32_t(GetParam()));
    for (int i = 0; i < snippets_per_shard; ++i) {
        std::string hex = snippets.next();
        ProgramRun run = run_session(": w [[ " + hex + "]] ; w\n" + prompt_check, {"-m200"}, {}, 2000);
        bool prompt_back = run.output.find(": t 2 3 + . ; t") != std::string::npos;
        bool clean_end = run.status == 1 && run.errors.find("while recovering") != std::string::npos;
        EXPECT_LT(run.status, 128) << "[[ " << hex << "]] died of a signal or hung\n" << run.output << run.errors;
        EXPECT_TRUE(prompt_back || clean_end) << "[[ " << hex << "]]\n" << run.output << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, GeneratedCodeFuzz, ::testing::Range(0, fuzz_shards));

}  // namespace
