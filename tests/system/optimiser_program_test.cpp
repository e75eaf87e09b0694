// The optimising tier (-O) against the default code, in child processes:
// random programs from a fixed seed print the same stacks and the same
// error reports with and without the tier; the break key stops optimised
// loops; and the sessions of tests/transcripts/tier.fth, whose loops read
// blocks that dust moves under them, pass with the tier on.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/machine.h"
#include "platform/process/stack_arena.h"
#include "tests/support/run_program.h"
#include "tests/support/tier_session.h"
#include "tests/support/transcript.h"

namespace {

using namespace kalvo::testing;

ProgramRun run_session(const std::string& input, std::vector<std::string> args, int break_after_ms = -1) {
    return run_tier_session(input, std::move(args), 30000, break_after_ms);
}

// Writes random programs whose stack depth it follows, so that no program
// reads below its own cells or pushes past the stack's room: each is one
// line that defines a word, runs it and shows the stack, with the compiler
// switches set before the definition.
class ProgramWriter {
public:
    // calls_in_loops: loop bodies also call words that yield, run dust
    // under the blocks they read, or leave the index's register behind.
    // accumulating: loop bodies fold values into the cell beneath them
    // (a sum kept on the stack across the loop), which the tier keeps in a
    // register as well.
    explicit ProgramWriter(uint32_t seed, bool calls_in_loops = false, bool accumulating = false)
        : rng(seed), calls(calls_in_loops), accumulate(accumulating) {}

    std::string next(int number) {
        out.str("");
        depth = 0;
        loops = 0;
        std::string name = "p" + std::to_string(number);
        out << "0 ?safe ! 0 ?iarithoverflow ! -1 ?optimize ! ";
        if (chance(15)) out << "-1 ?safe ! ";
        if (chance(20)) out << "-1 ?iarithoverflow ! ";
        if (chance(10)) out << "0 ?optimize ! ";
        std::string settings = out.str();
        out.str("");
        int start = pick(0, 3);
        for (int n = 0; n < start; ++n) literal();
        block(pick(3, 10), 0, 2);
        // Now and then a word that the tier compiles in line as the last
        // code, or as the last code before then.
        if (depth >= 3 && chance(30)) {
            flag(0);
            word("if rot then", 1, 0);
        } else if (depth >= 3 && chance(30)) {
            word(chance(50) ? "rot" : "-rot", 3, 3);
        } else if (depth >= 2 && depth < 11 && chance(20)) {
            word("tuck", 2, 3);
        }
        // The definition on lines that the line editor keeps whole.
        std::string text = settings + "\n: " + name, token;
        std::istringstream body(out.str());
        size_t line_start = text.rfind('\n');
        while (body >> token) {
            if (text.size() - line_start > 70) {
                text += "\n";
                line_start = text.size() - 1;
            } else {
                text += " ";
            }
            text += token;
        }
        return text + "\n; " + name + " .S depth drops";
    }

    // The helpers every program may call: one that works on the stack, one
    // that reads its caller's loop index; a cell array and a byte array,
    // whose children the tier calls in line.
    static std::string helpers() {
        return ": h1 dup 3 + swap - ; : h2 i + ; variable vv 5 vv !\n"
               ": arr build> allot drop does> swap 4 * + ; 16 arr va\n"
               ": barr build> ballot drop does> + ; 64 barr vb\n"
               ": arr8 build> allot drop does> swap 8 * + ; 16 arr8 v8 : arr1 build> allot drop does> swap + ; 40 arr1 v1\n";
    }

    // With calls in loops: a word that yields to the other threads, one
    // that frees a block and runs dust, which moves the arrays' blocks,
    // and two small ones that the tier copies in line.
    static std::string call_helpers() {
        return helpers() + ": h3 Yield ; dynamic arr dq : h5 8 alloc dq ; : h4 free dq dust h5 ; h5\n"
                            ": h6 3 + 5 xor ; : h7 over + swap - ;\n";
    }

private:
    std::mt19937 rng;
    bool calls;
    bool accumulate;
    std::ostringstream out;
    int depth = 0;  // cells on the stack at this point of the program
    int loops = 0;  // counted loops of the definition around this point

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    static constexpr const char* values[] = {
        "0", "1", "-1", "2", "-2", "3", "7", "-7", "100", "-100", "65536", "12345",
        "2147483647", "0x80000000", "2147483646", "-2147483647", "0x40000000",
    };
    void literal() {
        out << values[pick(0, int(std::size(values)) - 1)] << " ";
        ++depth;
    }
    void word(const char* w, int takes, int leaves) {
        out << w << " ";
        depth += leaves - takes;
    }

    // One operation on the cells above `floor`.
    void operation(int floor) {
        int room = depth - floor;
        static constexpr const char* unary[] = {"negate", "invert", "dup 0 = and", "abs", "h1"};
        static constexpr const char* binary[] = {"+", "-", "*", "/", "mod", "min", "max", "umin", "and", "or",
                                                 "xor", "=", "<>", "<", "<=", ">", ">=", "U<", "U>", "U>="};
        static constexpr const char* divisors[] = {"1", "2", "3", "4", "5", "7", "8", "10", "16", "-2",
                                                   "-3", "-8", "1000", "0x40000000", "-1", "0x80000000"};
        static constexpr const char* compare_with[] = {"0 =", "0 <", "5 <", "-3 >", "7 <>", "0 >=", "1 U<"};
        int kind = pick(0, 9);
        // (Its snippets take up to three cells more for a moment.)
        if (accumulate && loops > 0 && room >= 1 && depth < 8 && chance(60)) {
            fold_into_top(room);
        } else if (room < 1 || (depth < 10 && kind == 0)) {
            literal();
        } else if (kind == 1 && depth < 10) {
            if (room >= 2 && chance(50)) word("over", 2, 3);
            else word("dup", 1, 2);
        } else if (kind == 2 && room >= 2) {
            static constexpr const char* shuffles[] = {"swap", "swap", "nip", "rot", "-rot", "tuck", "above", "below"};
            const char* w = shuffles[pick(0, 7)];
            std::string s = w;
            if ((s == "rot" || s == "-rot" || s == "above" || s == "below") && room < 3) w = "swap";
            s = w;
            if (s == "nip") word(w, 2, 1);
            else if (s == "tuck") depth < 11 ? word(w, 2, 3) : word("swap", 2, 2);
            else if (s == "above") depth < 11 ? word(w, 3, 4) : word("swap", 2, 2);
            else if (s == "below") word(w, 3, 2);
            else word(w, 2, 2);
        } else if (kind == 3) {
            word(unary[pick(0, int(std::size(unary)) - 1)], 1, 1);
        } else if (kind == 4 && room >= 2) {
            word(binary[pick(0, int(std::size(binary)) - 1)], 2, 1);
        } else if (kind == 5) {
            out << divisors[pick(0, int(std::size(divisors)) - 1)] << " / ";
        } else if (kind == 6) {
            out << compare_with[pick(0, int(std::size(compare_with)) - 1)] << " ";
        } else if (kind == 7 && loops > 0 && depth < 10) {
            static constexpr const char* indices[] = {"i", "j", "k"};
            int reach = pick(0, std::min(loops, 3) - 1);
            word(indices[reach], 0, 1);
        } else if (kind == 8 && calls && loops > 0 && room >= 1 && chance(50)) {
            // The index read after a call, blocks read after dust.
            static constexpr const char* after_calls[] = {"h3 i +", "h4 15 and va @", "h4 i + 63 and vb C@",
                                                          "h1 i xor", "h3 i 1 + +", "h4 i 7 and va @ +",
                                                          "h6 i +", "i h7"};
            word(after_calls[pick(0, 7)], 1, 1);
        } else if (kind == 8 && loops > 0 && room >= 1) {
            word("h2", 1, 1);
        } else if (kind == 8 && room >= 1 && chance(30)) {
            // An element read, or the cell stored and read back, through
            // the arrays' children.
            static constexpr const char* elements[] = {"15 and va @", "63 and vb C@", "dup 7 and va ! 3 va @",
                                                       "dup 31 and vb C! 5 vb C@"};
            word(elements[pick(0, 3)], 1, 1);
        } else if (kind == 8 && room >= 1 && depth < 10 && chance(40)) {
            if (chance(50)) word(">r r r>", 1, 2);
            else word(">r 3 r> -", 1, 1);
        } else if (kind == 8 && room >= 2) {
            static constexpr const char* second[] = {"swap 1 + swap", "swap -1 + swap", "swap 300 - swap",
                                                     "swap 7 and swap", "swap negate swap", "swap 1 - swap"};
            word(second[pick(0, 5)], 2, 2);
        } else if (room >= 1) {
            word("drop", 1, 0);
        } else {
            literal();
        }
    }

    // A value made and folded into the top cell by + - and or xor; now and
    // then the cells shuffled, the stack grown and shrunk, or a word called
    // in between.
    void fold_into_top(int room) {
        static constexpr const char* values[] = {
            "i", "i", "i 3 *", "i dup *", "i 1 +", "7", "-1", "2147483647", "0x80000000", "dup", "i h1",
            "i 7 and va @", "3 va @", "i 63 and vb C@", "i 1 - 2 /", "i negate", "i 5 mod", "vv @",
            "i vv ! vv @ 1 +", "dup 3 * 2 /", "i 7 and v8 @", "5 v8 @", "dup dup 7 and v8 ! i 7 and v8 @",
            "i 31 and v1 @", "dup dup 15 and v1 ! 3 v1 @",
        };
        static constexpr const char* outer[] = {"j", "i j +", "j i xor", "k", "j 1 +"};
        static constexpr const char* between[] = {"dup drop", "swap swap", "1 2 ddrop", "0 +", "dup 1 and drop",
                                                  "h2 i -", "3 over drop drop"};
        static constexpr const char* ops[] = {"+", "-", "and", "or", "xor"};
        if (room >= 2 && chance(10)) word("over", 0, 1);
        else if (loops >= 3 && chance(20)) word(outer[pick(0, 4)], 0, 1);
        else if (loops >= 2 && chance(25)) word(outer[pick(0, 2)], 0, 1);
        else word(values[pick(0, int(std::size(values)) - 1)], 0, 1);
        if (chance(20)) word(between[pick(0, int(std::size(between)) - 1)], 0, 0);
        if (calls && chance(15)) word(chance(50) ? "h3" : "h4", 0, 0);
        word(ops[pick(0, 4)], 2, 1);
        if (chance(10)) word(room >= 2 ? "swap" : "dup xor", 0, 0);
    }

    // Operations that leave the depth as they found it.
    void balanced(int count, int floor, int nesting) {
        int entry = depth;
        block(count, floor, nesting);
        while (depth > entry) word("drop", 1, 0);
        while (depth < entry) literal();
    }

    // A flag on top, by a comparison (which the tier fuses with its test)
    // or by any value.
    void flag(int floor) {
        static constexpr const char* tests[] = {"=", "<>", "<", ">", "<=", ">=", "U<", "U>"};
        // A flag that EAX holds: a copy pushed, a cell fetched, an index.
        static constexpr const char* in_eax[] = {"dup", "vv @", "i", "3 va @", "i 1 and"};
        if (accumulate && depth < 9 && chance(40)) {
            int choice = pick(0, loops > 0 ? 4 : 1);
            if (choice == 0 && depth - floor < 1) choice = 1;
            word(in_eax[choice], 0, 1);
        } else if (depth - floor >= 2 && chance(50)) {
            word("over over", 0, 2);
            word(tests[pick(0, 7)], 2, 1);
        } else if (depth - floor >= 1 && chance(60)) {
            static constexpr const char* with[] = {"dup 0 <", "dup 3 >", "dup 0 =", "dup 1 and", "dup -5 >=",
                                                   "dup 6 and", "dup 2147483647 U<"};
            word(with[pick(0, 6)], 1, 2);
        } else {
            word(pick(0, 1) ? "1" : "0", 0, 1);
        }
    }

    void block(int count, int floor, int nesting) {
        for (int n = 0; n < count; ++n) {
            int kind = nesting > 0 && depth < 9 ? pick(0, 13) : 0;
            if (accumulate && nesting > 0 && depth < 9 && chance(40)) kind = 8;
            if (kind <= 6) {
                operation(floor);
            } else if (kind == 7) {
                flag(floor);
                word("if", 1, 0);
                balanced(pick(1, 4), floor, nesting - 1);
                if (chance(50)) {
                    out << "else ";
                    balanced(pick(1, 4), floor, nesting - 1);
                }
                out << "then ";
            } else if (kind == 8 || kind == 9) {
                counted_loop(floor, nesting);
            } else if (kind == 10) {
                // begin ... until on a counter above the cells below it.
                out << pick(1, 4) << " begin ";
                ++depth;
                balanced(pick(1, 4), depth, nesting - 1);
                out << "1 - dup 0 = until drop ";
                --depth;
            } else if (kind == 11) {
                out << pick(0, 4) << " begin dup 0 > while ";
                ++depth;
                balanced(pick(1, 4), depth, nesting - 1);
                out << "1 - repeat drop ";
                --depth;
            } else if (kind == 12) {
                out << pick(0, 3) << " times ";
                ++loops;
                balanced(pick(1, 4), floor, nesting - 1);
                --loops;
                out << "endtimes ";
            } else {
                out << pick(-2, 3) << " " << pick(-2, 3) << " make ";
                ++loops;
                balanced(pick(1, 4), floor, nesting - 1);
                --loops;
                out << "endmake ";
            }
        }
    }

    // do ... loop or +loop, with now and then a when or an exit inside.
    void counted_loop(int floor, int nesting) {
        int start = pick(-3, 3);
        int step = chance(30) ? (chance(50) ? pick(1, 3) : -pick(1, 2)) : 0;
        int limit = step < 0 ? start - pick(0, 5) : start + pick(0, 6);
        out << limit << " " << start << " do ";
        ++loops;
        if (chance(20)) out << "i " << pick(start, start + 3) << (step < 0 ? " > " : " < ") << "when ";
        balanced(pick(1, 5), floor, nesting - 1);
        if (chance(10)) out << "i " << start + 1 << " = if exit then ";
        // The index and its neighbour read in one stretch, then the loop
        // left by exit from within an inner loop.
        if (calls && depth < 8 && chance(30)) out << "i dup i + i - + drop ";
        if (calls && loops > 1 && chance(15)) out << "i j + " << start + 1 << " = if exit then ";
        --loops;
        if (step) out << step << " +loop ";
        else out << "loop ";
    }
};

// The lines of a session's output from the echo of `line` on.
std::string from_echo(const std::string& output, const std::string& line) {
    size_t at = output.find(line);
    return at == std::string::npos ? "" : output.substr(at, 600);
}

constexpr int differential_shards = 6;
constexpr int programs_per_shard = 60;

// One shard's programs run in one session with and without -O; on a
// difference, the first program whose output differs is named.
void expect_same_with_the_tier(uint32_t seed, bool calls_in_loops, int shard, bool accumulating = false) {
    ProgramWriter writer(seed + uint32_t(shard), calls_in_loops, accumulating);
    std::vector<std::string> programs;
    std::string session = calls_in_loops ? ProgramWriter::call_helpers() : ProgramWriter::helpers();
    for (int n = 0; n < programs_per_shard; ++n) {
        programs.push_back(writer.next(shard * programs_per_shard + n));
        session += programs.back() + "\n";
    }
    ProgramRun plain = run_session(session, {});
    ProgramRun tier = run_session(session, {"-O"});
    ASSERT_FALSE(plain.timed_out || tier.timed_out);
    EXPECT_EQ(plain.status, tier.status);
    if (plain.output == tier.output) return;
    for (int n = 0; n < programs_per_shard; ++n) {
        std::string start = ": p" + std::to_string(shard * programs_per_shard + n) + " ";
        std::string a = from_echo(plain.output, start), b = from_echo(tier.output, start);
        if (a != b) {
            ADD_FAILURE() << programs[size_t(n)] << "\ndefault:\n" << a << "\n-O:\n" << b;
            return;
        }
    }
    ADD_FAILURE() << "the sessions differ" << "\nDEFAULT<<" << plain.output << ">>\nTIER<<" << tier.output << ">>";
}

// A session runs with and without the tier and prints the same; `sign`, a
// report the default code makes, shows that the session got that far.
void expect_same_reports(const std::string& session, const char* sign) {
    ProgramRun plain = run_session(session, {});
    ProgramRun tier = run_session(session, {"-O"});
    EXPECT_NE(plain.output.find(sign), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output, tier.output);
}

class OptimiserDifferential : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserDifferential, RandomProgramsPrintTheSameWithAndWithoutTheTier) {
    expect_same_with_the_tier(0x4F505449u, false, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shards, OptimiserDifferential, ::testing::Range(0, differential_shards));

// The same with loop bodies that call words that yield and run dust, read
// the index after calls and leave nested loops by exit.
class OptimiserDifferentialCalls : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserDifferentialCalls, RandomProgramsPrintTheSameWithAndWithoutTheTier) {
    expect_same_with_the_tier(0x43414C4Cu, true, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shards, OptimiserDifferentialCalls, ::testing::Range(0, 3));

// Loop bodies that fold values into a sum kept on the stack, which the
// tier keeps in EBX across the passes: the overflow traps after + and -,
// cells shuffled, calls, dust and nested loops in between.
class OptimiserDifferentialSums : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserDifferentialSums, RandomProgramsPrintTheSameWithAndWithoutTheTier) {
    expect_same_with_the_tier(0x53554D53u, GetParam() % 2 == 1, GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Shards, OptimiserDifferentialSums, ::testing::Range(0, 5));

// Sessions whose every report must read the same with the tier: errors in
// the run-time part of a child that the tier calls in line (the calls
// named, a definition that ends with the call ending in the tail jump),
// a child pushing onto a full stack, the ordinary stack words and the
// second-stack words, execute, mod and /mod that the tier checks in line, a dynamic child, whose calls
// stay calls, before and after its block, and the loop indices' errors.
TEST(OptimisedCalls, ReportTheSameAsTheDefaultCode) {
    const std::string session =
        "-1 ?iarithoverflow ! : array build> allot drop does> swap 1073741824 * + ; 0 ?iarithoverflow !\n"
        "4 array big\n"
        ": arr2 build> allot drop does> swap 4 * + ; 16 arr2 vw\n"
        ": at2 2 big drop ; : at0 0 big @ ; at0 . at2\n"
        ": at2t 2 big ; at2t\n"
        ": at2c 1 if 2 big then ; at2c\n"
        ": rt if 1 2 3 rot then ; 1 rt .S depth drops 0 rt .S depth drops\n"
        ": vt if 2 big then ; 1 vt 0 vt .S depth drops\n"
        ": deep 13 0 do i loop 0 big 0 big 0 big ; deep\n"
        "dynamic array dyn : grab 4 alloc dyn ; : fetch 0 dyn @ ; fetch\n"
        "grab 7 0 dyn ! fetch .\n"
        ": j-out 3 0 do j loop ; j-out\n"
        ": m-in 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do m k + loop loop loop loop loop ; m-in .S\n"
        ": full 14 0 do i loop 0 1 do i loop ; full\n"
        ": r2 1 2 rot ; r2\n"
        ": d13 13 0 do i loop ddup ; d13\n"
        ": d12 12 0 do i loop ddup tuck ; d12\n"
        ": d11 11 0 do i loop ddup .S depth drops ; d11\n"
        ": rr r 0 + ; rr\n"
        ": rf r> 0 + ; rf\n"
        ": tr 9 0 do i >r loop ; tr\n"
        ": tp >r 0 ; tp\n"
        ": rp 1 >r 15 0 do r loop ; rp\n"
        ": rs 1 >r 14 0 do i loop r r> .S depth drops ; rs\n"
        ": ex0 execute 0 + ; ex0\n"
        ": bad 0 / ; : ex1 1 ' bad execute 0 + ; ex1\n"
        ": ex2 1 ' bad execute ; ex2\n"
        ": ex3 5 ' dup execute + . ; ex3\n"
        ": m0 7 0 mod 1 + ; m0\n"
        ": m1 0x80000000 -1 /mod 1 + ; m1\n"
        ": m2 0x80000000 -1 mod 1 + ; m2\n"
        ": m3 5 mod 1 + ; m3\n"
        ": m4 -7 2 /mod .S depth drops ; m4\n"
        // The room checks that the tier leaves out, up to the push that
        // overflows: the index after the stack grew, shrank and grew.
        "0 ?safe ! : ov1 11 0 do i loop 0 1 do i j drop j i j loop ; ov1\n"
        ": ov2 12 0 do i loop 0 1 do 4 0 do i j + i + j i loop loop ; ov2\n"
        ": ov3 13 0 do i loop 0 1 do i 0 vw i vw ! 0 vw loop ; ov3\n"
        // The overflow trap after + and - on the top cell kept in EAX.
        "-1 ?iarithoverflow ! : tm 3 * 1 + 2 + ; : tn dup * 0x7FFFFFFF - 2 - ; 0 ?iarithoverflow !\n"
        "715827881 tm . 5 tn .\n715827882 tm\n46341 tn\n0 tn\n";
    expect_same_reports(session, "Calls: big at2 interpret");
}

// A sum kept on the stack across a do or begin loop, which the tier keeps
// in EBX as well, follows every change made to its cell: a store through
// the cell's own address (the first cell of an empty stack of thread 0),
// a word that changes EBX, hex code that does, an if inside, the overflow
// trap, dust; every kind of begin loop and the local counter loop.
TEST(OptimisedLoops, SumsKeptInARegisterFollowEveryChange) {
    char first_cell[16];
    std::snprintf(first_cell, sizeof first_cell, "%u",
                  unsigned(kalvo::platform::stack_arena_base + kalvo::platform::arena_page + kalvo::param_stack_size - 4));
    std::string cell = first_cell;
    const std::string session = ProgramWriter::call_helpers() +
        "0 ?safe ! : h 0 7 vb C! ;\n"
        ": s1 0 3 0 do 999 " + cell + " ! dup + loop ; s1 .S depth drops\n"
        ": s2 0 3 0 do 999 " + cell + " C! dup + loop ; s2 .S depth drops\n"
        ": s3 0 3 0 do 70000 " + cell + " W! i + dup + loop ; s3 .S depth drops\n"
        ": s4 0 5 0 do i + dup h + loop ; s4 .S depth drops\n"
        ": s5 1 5 0 do dup + [[ 31 DB ]] i + loop ; s5 .S depth drops\n"
        ": s6 0 9 0 do i 3 and if i + else dup + then i xor loop ; s6 .S depth drops\n"
        ": s7 1 begin dup + dup h 1000 > until ; s7 .S depth drops\n"
        ": s8 1 begin dup 500 < while dup + h 1 + repeat ; s8 .S depth drops\n"
        ": s9 3 begin dup + dup 100 > if exit then h4 1 - again ; s9 .S depth drops\n"
        ": s10 4 1loc !0 1 begin dup + h 3 + loop0 ; s10 .S depth drops\n"
        ": s11 5 1loc !0 2 begin dup + [[ 31 DB ]] 1 xor loop0 ; s11 .S depth drops\n"
        ": s12 0 4 0 do 999 " + cell + " ! 3 0 do j + dup + loop loop ; s12 .S depth drops\n"
        // Loops whose bodies leave the cell alone and do not use it: after
        // them EBX holds nothing (the first one long enough for a near jump
        // back).
        ": s15 21 begin" + [] {
            std::string body;
            for (int n = 0; n < 16; ++n) body += " 0 drop";
            return body;
        }() + " 1 until dup + ; s15 .S depth drops\n"
        ": s16 21 3 1loc !0 begin 0 drop loop0 dup + ; s16 .S depth drops\n"
        ": s17 21 3 0 do 0 drop loop dup + ; s17 .S depth drops\n"
        "-1 ?iarithoverflow ! : s13 2147483600 10 0 do i 7 * + loop ; : s14 1 begin dup + again ; 0 ?iarithoverflow !\n"
        "s13\ns14\n";
    expect_same_reports(session, "Integer arithmetic overflow");
}

// A +loop with a literal step checks that its step is on the stack in
// every mode: a loop body that took more cells than it had (compiled code
// does not check while ?safe is off) fails there with error 97, in the
// definition, as the default code's run-time word fails.
TEST(OptimisedLoops, APlusLoopChecksForItsStep) {
    const std::string session =
        ": u1 2 0 do drop drop 2 +loop ; 1 u1\n"
        ": u2 3 0 do drop -1 +loop ; u2\n"
        ": u3 4 0 do 2 0 do drop loop 1 +loop ; 1 2 3 u3\n"
        ": u4 0 5 0 do 2 0 do 1 + loop 2 +loop ; u4 .S depth drops\n"
        "-1 ?safe ! : u5 2 0 do 2 +loop ; u5\n"
        ": u6 14 0 do i loop 2 0 do 3 +loop ; u6\n";
    expect_same_reports(session, "Calls: u1 interpret");
}

// The break key ends a loop that the tier compiled, and the session goes on.
TEST(OptimisedLoops, TheBreakKeyStopsThem) {
    const char* loops[] = {
        ": w begin again ; w",
        ": w 0 begin 1 + dup 0 < until ; w",
        ": w 0 2000000000 0 do i + loop ; w",
        ": w 0 5 0 do 2000000000 0 do i j + + 7 / loop loop ; w",
    };
    for (const char* loop : loops) {
        ProgramRun run = run_session(std::string(loop) + "\n: t 2 3 + . ; t\n", {"-O"}, 300);
        EXPECT_TRUE(run.break_sent) << loop;
        EXPECT_NE(run.output.find("Ctrl-Break"), std::string::npos) << loop << "\n" << run.output;
        EXPECT_NE(run.output.find("t 5"), std::string::npos) << loop << "\n" << run.output;
    }
}

// The tier's session of loops and blocks, with the tier on whatever the
// suite's own setting.
TEST(OptimisedLoops, TheTierTranscriptPassesWithTheTierOn) {
    std::string source = read_file(std::string(KALVO_SOURCE_DIR) + "/tests/transcripts/tier.fth");
    std::vector<TranscriptLine> lines = parse_transcript(source);
    ASSERT_FALSE(lines.empty());
    ProgramRun run = run_session(source, {"-O"});
    for (const std::string& failure : check_transcript(lines, run.output, run.status)) ADD_FAILURE() << failure;
}

}  // namespace
