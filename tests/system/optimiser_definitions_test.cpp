// Whole colon definitions with and without the optimising tier (-O): the
// shapes a compiler that keeps the stack in registers gets wrong (nested do
// loops reading i, j and k, +loop with either sign of step, begin loops,
// values left across if and else, division by literals and by variables,
// the stack words, array elements stored and fetched in one loop body, an
// element's address used twice, calls of small words that change the
// depth, read the caller's index or store into the arrays the caller
// reads) and errors on purpose inside them. A random writer from a fixed
// seed and a table of classic programs whose results a model in this file
// computes; each session defines, runs and prints many programs.
//
// By hand: KALVO_DIFF_SEED=n picks another seed, KALVO_DIFF_COUNT=n the
// number of random programs per shard, KALVO_DIFF_DUMP=folder writes each
// shard's session there (named after its first program) to be run again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tier_session.h"

namespace {

using namespace kalvo::testing;

ProgramRun run_session(const std::string& input, std::vector<std::string> args) {
    return run_tier_session(input, std::move(args), 60000, -1);
}

// The words every program may use. `fresh` gives the arrays and variables
// known contents before each program and `show` prints them after it; vz
// stays 0 (a division by it is an error on purpose), vd is never 0 or -1.
const char* const helpers =
    ": array build> allot drop does> swap 4 * + ;\n"
    ": barray build> ballot drop does> + ;\n"
    "16 array ca 16 array cb 32 barray ba variable vv variable vd variable vz\n"
    ": fresh 16 0 do i 3 * 5 - i ca ! i i * i cb ! loop 32 0 do i 7 * i ba C! loop\n"
    "7 vv ! 3 vd ! 0 vz ! ;\n"
    ": show 16 0 do i ca @ . loop 16 0 do i cb @ . loop 32 0 do i ba C@ . loop\n"
    "vv @ . vd @ . ;\n"
    // Small words the programs call: copied in line or called, changing
    // the depth, reading the caller's index, storing into its arrays,
    // leaving by exit inside if.
    ": h+ 3 + ; : hdup dup 1 + ; : h3 + * ; : hswap swap ; : hi i + ;\n"
    ": hst dup dup 15 and ca ! ; : hbs i 31 and ba C! ;\n"
    ": hx dup 0 < if negate exit then 1 + ;\n";

// The cell beneath each program's own: a program that reads below its
// cells takes it away.
constexpr const char* canary = "-99";

// The compiler switches a session runs under.
const char* const settings[] = {
    "0 ?safe ! 0 ?iarithoverflow !",
    "-1 ?safe ! 0 ?iarithoverflow !",
    "0 ?safe ! -1 ?iarithoverflow !",
    "-1 ?safe ! -1 ?iarithoverflow !",
};

// A rule of the grammar: Forth code whose one-letter capital tokens are
// holes, filled in by the writer:
//   V a value (code that pushes one cell)      L a literal
//   D a divisor literal (never 0 or -1)         Q a divisor for vd
//   N a small literal (0 .. 5)                  C a comparison
//   I a loop index in reach (i, j, k)
//   E a cell element's index (0 .. 15)         S the same index again
//   B a byte element's index (0 .. 31)         T the same index again
// `takes` and `leaves` are the cells the code works on and leaves,
// `loops` the do loops it needs around it.
struct Rule {
    const char* code;
    int takes = 0;
    int leaves = 1;
    int loops = 0;
};

// Values at the bottom of the grammar: they push one cell and use no other.
const Rule leaf_values[] = {
    {"L"}, {"L"}, {"vv @"}, {"vd @"}, {"E ca @"}, {"E cb @"}, {"B ba C@"},
    {"I", 0, 1, 1}, {"I", 0, 1, 1}, {"I", 0, 1, 1},
};

// Values made of values: arithmetic with literals and indices, division
// by literals and by a variable, comparisons used as numbers, shuffles
// that end with one cell, calls.
const Rule compound_values[] = {
    {"V V +"}, {"V L -"}, {"V V -"}, {"V L *"}, {"V V *"}, {"V V and"}, {"V L or"},
    {"V V xor"}, {"V L and"}, {"V D /"}, {"V D mod"}, {"V vd @ /"}, {"V vd @ mod"},
    {"V V C"}, {"V V C L and"}, {"V V C V -"}, {"V 0 ="}, {"V 0 <"}, {"V not"},
    {"V negate"}, {"V abs"}, {"V h+"}, {"V hx"}, {"V dup *"}, {"V V swap -"},
    {"V V tuck - +"}, {"V V over - nip"}, {"V V V rot - *"}, {"V V V -rot * -"},
    {"V hdup *"}, {"V V V h3"}, {"V V hswap -"}, {"V >r V r> -"},
    {"I I *", 0, 1, 1}, {"I N + V xor", 0, 1, 1}, {"V hi", 0, 1, 1}, {"I V C", 0, 1, 1},
    {"I D /", 0, 1, 1}, {"I D mod I +", 0, 1, 1}, {"I I + I *", 0, 1, 2},
};

// Statements: the stack words, values folded into the top cell, stores
// and fetches of elements, an element's address used twice, calls.
const Rule statements[] = {
    {"V", 0, 1}, {"V", 0, 1}, {"V +", 1, 1}, {"V -", 1, 1}, {"V xor", 1, 1}, {"V *", 1, 1},
    {"I +", 1, 1, 1}, {"I I + +", 1, 1, 2},
    {"drop", 1, 0}, {"dup", 1, 2}, {"over", 2, 3}, {"swap", 2, 2}, {"rot", 3, 3}, {"-rot", 3, 3},
    {"nip", 2, 1}, {"tuck", 2, 3}, {"ddup", 2, 4}, {"ddrop", 2, 0}, {"swap V + swap", 2, 2},
    {"V E ca !", 0, 0}, {"V B ba C!", 0, 0}, {"V vv !", 0, 0}, {"V vv +!", 0, 0},
    {"V E cb +!", 0, 0}, {"Q vd !", 0, 0}, {"dup E ca !", 1, 1}, {"dup B ba C!", 1, 1},
    {"V S ca ! S ca @", 0, 1}, {"V T ba C! T ba C@", 0, 1}, {"S ca @ V + S ca !", 0, 0},
    {"S ca dup @ V + swap !", 0, 0}, {"E ca dup @ swap @ +", 0, 1},
    {"T ba dup C@ 1 + swap C!", 0, 0}, {"V vv ! vv @ V + vv !", 0, 0},
    {"I S ca ! S ca @ +", 1, 1, 1}, {"I I * T ba C! T ba C@ -", 1, 1, 1},
    {"hdup", 1, 2}, {"h3", 3, 1}, {"hst", 1, 1}, {"hbs", 1, 0, 1}, {"hx", 1, 1},
    {"hswap", 2, 2}, {"hi", 1, 1, 1}, {">r V r>", 1, 2},
};

const char* const literals[] = {"0", "1", "1", "2", "3", "3", "5", "7", "-1", "-3", "-7", "10",
                                "100", "-100", "255", "12345", "65536", "2147483647", "0x80000000"};
const char* const divisors[] = {"1", "2", "3", "4", "7", "8", "16", "64", "10", "1000", "-2", "-3", "-8"};
const char* const vd_divisors[] = {"2", "3", "5", "7", "-3", "-7", "1", "16"};
const char* const comparisons[] = {"<", ">", "=", "<>", "<=", ">="};
const char* const index_words[] = {"i", "j", "k"};

// The most cells the programs keep on the stack between statements; a
// value takes up to four more for a moment, so that nothing but the
// errors on purpose comes near the stack's 15 cells.
constexpr int max_depth = 9;

struct Program {
    std::string name;
    std::string text;        // the definition, on lines the line editor keeps whole
    bool touches = false;    // stores into the arrays or variables: `show` after it
    bool leaves = false;     // may leave loop frames or second-stack cells behind
    bool fails = false;      // ends with an error on purpose
};

// Writes random programs from the grammar above. It counts the cells on
// the stack at every point, so that both branches of an if leave the same
// depth, a loop body leaves what it found, no program reads below its own
// cells and none overflows except where it means to.
class DefinitionWriter {
public:
    explicit DefinitionWriter(uint32_t seed) : rng(seed) {}

    Program next(int number) {
        Program program;
        program.name = "d" + std::to_string(number);
        code.clear();
        depth = 0;
        loops = 0;
        touches = leaves = fails = finished = false;
        int start = pick(0, 2);
        for (int n = 0; n < start; ++n) value(1);
        block(pick(2, 5), 0, 3);
        if (!finished && chance(10)) error_tail();
        else if (!finished && chance(8)) again_with_exit();
        program.touches = touches;
        program.leaves = leaves;
        program.fails = fails;
        program.text = wrap(": " + program.name + " " + code) + "\n;";
        return program;
    }

private:
    std::mt19937 rng;
    std::string code;
    int depth = 0;          // cells on the stack here
    int loops = 0;          // do loops around this point
    bool touches = false;
    bool leaves = false;
    bool fails = false;
    bool finished = false;  // nothing may follow (an again left by exit)

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <size_t n>
    const char* one_of(const char* const (&list)[n]) {
        return list[size_t(pick(0, int(n) - 1))];
    }
    void emit(const std::string& text) { code += text + " "; }

    // A rule of a table that fits here: its loops around it, its cells
    // above `floor` and, for a statement, room for what it leaves.
    template <size_t n>
    const Rule& choose(const Rule (&rules)[n], int floor, bool statement) {
        for (;;) {
            const Rule& rule = rules[size_t(pick(0, int(n) - 1))];
            if (rule.loops > loops) continue;
            if (!statement || (rule.takes <= depth - floor && depth - rule.takes + rule.leaves <= max_depth))
                return rule;
        }
    }

    // One of the indices in reach.
    std::string index() { return index_words[pick(0, std::min(loops, 3) - 1)]; }

    // The code of a rule with its holes filled; a value nested at most
    // `level` deep.
    std::string expand(const char* rule, int level) {
        std::istringstream tokens(rule);
        std::string token, text, same_cell, same_byte;
        while (tokens >> token) {
            if (!text.empty()) text += " ";
            if (token.size() != 1 || token[0] < 'A' || token[0] > 'Z') {
                text += token;
                if (token == "!" || token == "C!" || token == "+!" || token.find("hst") == 0 || token == "hbs")
                    touches = true;
                continue;
            }
            switch (token[0]) {
            case 'V': text += value_code(level - 1); break;
            case 'L': text += one_of(literals); break;
            case 'D': text += one_of(divisors); break;
            case 'Q': text += one_of(vd_divisors); break;
            case 'N': text += std::to_string(pick(0, 5)); break;
            case 'C': text += one_of(comparisons); break;
            case 'I': text += index(); break;
            case 'E': text += element(level, 15); break;
            case 'B': text += element(level, 31); break;
            case 'S':
                if (same_cell.empty()) same_cell = element(level, 15);
                text += same_cell;
                break;
            case 'T':
                if (same_byte.empty()) same_byte = element(level, 31);
                text += same_byte;
                break;
            default: ADD_FAILURE() << "no hole " << token; break;
            }
        }
        return text;
    }

    std::string value_code(int level) {
        if (level <= 0 || chance(35)) return expand(choose(leaf_values, 0, false).code, 0);
        return expand(choose(compound_values, 0, false).code, level);
    }

    // An element's index: a literal, an index or a value, masked.
    std::string element(int level, int mask) {
        int kind = pick(0, 3);
        if (kind == 0 || (kind == 1 && loops == 0)) return std::to_string(pick(0, mask));
        if (kind == 1) return index() + " " + std::to_string(mask) + " and";
        return value_code(level - 1) + " " + std::to_string(mask) + " and";
    }

    // A flag for if: a comparison, a test of one value, any value.
    std::string flag_code(int level) {
        switch (pick(0, 4)) {
        case 0: return value_code(level) + " " + value_code(level) + " " + one_of(comparisons);
        case 1: return value_code(level) + " 0 =";
        case 2: return value_code(level) + " 0 <";
        case 3:
            if (loops > 0) return index() + " " + std::to_string(pick(0, 4)) + " " + one_of(comparisons);
            [[fallthrough]];
        default: return value_code(level) + " 1 and";
        }
    }

    void value(int level) {
        emit(value_code(level));
        ++depth;
    }

    void statement(int floor) {
        const Rule& rule = choose(statements, floor, true);
        emit(expand(rule.code, 2));
        depth += rule.leaves - rule.takes;
    }

    // Statements and structures, `nesting` levels of structure deep at
    // most, on the cells above `floor`.
    void block(int count, int floor, int nesting) {
        for (int n = 0; n < count && !finished; ++n) {
            int kind = nesting > 0 && depth < max_depth - 1 ? pick(0, 11) : 0;
            if (kind <= 4) statement(floor);
            else if (kind <= 6) conditional(floor, nesting);
            else if (kind <= 8 && loops < 3) do_loop(floor, nesting);
            else if (kind == 9) begin_loop(floor, nesting);
            else if (kind == 10) exit_in_if();
            else statement(floor);
        }
    }

    // A block that leaves `target` cells, padded with values or dropped.
    void block_to(int target, int floor, int nesting) {
        block(pick(1, 3), floor, nesting);
        for (; depth > target; --depth) emit("drop");
        while (depth < target) value(2);
    }

    // if ... else ... then, both branches leaving the same depth: the one
    // they found, or one value more.
    void conditional(int floor, int nesting) {
        emit(flag_code(2) + " if");
        int entry = depth;
        int target = entry + (depth < max_depth && chance(40) ? 1 : 0);
        block_to(target, floor, nesting - 1);
        if (chance(60)) {
            emit("else");
            depth = entry;
            block_to(target, floor, nesting - 1);
        } else if (target != entry) {
            // Without else the way around the branch must leave the same.
            emit("else");
            depth = entry;
            value(1);
        }
        emit("then");
    }

    // The limit and start of a do loop and its closing word: literal or
    // computed bounds, steps of either sign; a loop whose limit is its
    // start runs once.
    void do_loop(int floor, int nesting) {
        static const int steps[] = {0, 0, 0, 1, 2, 3, -1, -1, -2, -3};
        int step = steps[pick(0, int(std::size(steps)) - 1)];
        int start = pick(-3, 4), span = pick(0, 6);
        std::string limit = std::to_string(step < 0 ? start - span : start + span);
        std::string first = std::to_string(start);
        if (chance(30)) {
            // Bounds from a variable or the outer loop's index: triangular
            // loops and limits below the start.
            std::string outer = loops > 0 ? index() : "vv @ 7 and";
            static const char* const computed[] = {"vv @ 7 and", "vd @ abs", "X 1 +", "X N +", "X"};
            std::string form = computed[pick(0, 4)];
            if (size_t at = form.find('X'); at != std::string::npos) form.replace(at, 1, outer);
            if (size_t at = form.find('N'); at != std::string::npos) form.replace(at, 1, std::to_string(pick(0, 3)));
            if (step < 0) form += " negate";
            if (chance(25) && loops > 0) first = outer;
            else limit = form;
        }
        bool sum = depth < max_depth && chance(40);
        if (sum) {
            emit(chance(50) ? "0" : one_of(literals));
            ++depth;
        }
        emit(limit + " " + first + " do");
        ++loops;
        int entry = depth;
        if (sum) {
            // The sum on the stack across the passes.
            statement_folding();
            if (chance(50)) block_to(entry, entry, nesting - 1);
        } else {
            block_to(entry, floor, nesting - 1);
        }
        if (chance(8)) {
            emit(std::string("i ") + std::to_string(start + 1) + " = if exit then");
            leaves = true;
        }
        --loops;
        emit(step == 0 ? "loop" : std::to_string(step) + " +loop");
    }

    // A value folded into the sum beneath it.
    void statement_folding() {
        static const char* const folds[] = {"+", "+", "-", "xor", "or", "*"};
        emit(value_code(2) + " " + one_of(folds));
    }

    // begin ... until and begin ... while ... repeat on a counter above
    // the cells below it.
    void begin_loop(int floor, int nesting) {
        (void)floor;
        static const char* const counters[] = {"1", "2", "3", "4", "vv @ 3 and 1 +", "vd @ abs"};
        emit(std::string(one_of(counters)) + " begin");
        ++depth;
        int entry = depth;
        if (chance(50)) {
            block_to(entry, entry, nesting - 1);
            static const char* const ends[] = {"1 - dup 0 <= until", "1 - dup 1 < until", "1 - dup 0 = until"};
            emit(std::string(one_of(ends)) + " drop");
        } else {
            emit("dup 0 > while");
            block_to(entry, entry, nesting - 1);
            emit("1 - repeat drop");
        }
        --depth;
    }

    // begin ... again left by exit, as the definition's last code.
    void again_with_exit() {
        static const char* const counters[] = {"1", "2", "3", "5", "vv @ 7 and"};
        emit(std::string(one_of(counters)) + " begin");
        ++depth;
        int entry = depth;
        block_to(entry, entry, 1);
        emit("1 - dup 0 < if drop exit then again");
        --depth;
        finished = true;
    }

    // exit inside if, leaving a value more or not; inside a loop it leaves
    // the loop's frame counted.
    void exit_in_if() {
        emit(flag_code(1) + " if");
        if (depth < max_depth && chance(50)) emit(value_code(1));
        emit("exit then");
        if (loops > 0) leaves = true;
    }

    // Loops around an error on purpose, as the definition's end: the stack
    // room exhausted by an index, ddup, rot, -rot or tuck on too few
    // cells, a division by zero through a variable, the second stack
    // filled by >r or emptied by r>.
    void error_tail() {
        int around = pick(0, 2);
        for (int n = 0; n < around && loops < 3; ++n) {
            emit(std::to_string(pick(2, 4)) + " " + std::to_string(pick(-1, 1)) + " do");
            ++loops;
            if (chance(50)) block_to(depth, 0, 0);
        }
        switch (pick(0, 5)) {
        case 0: {
            // The room exhausted by the index, the stack filled first.
            if (loops == 0) {
                emit("20 0 do");
                ++loops;
            }
            int fill = pick(10, 14);
            while (depth < fill) {
                emit(chance(50) ? one_of(literals) : "i");
                ++depth;
            }
            emit(chance(50) ? "i i i i i i" : "8 0 do i loop");
            break;
        }
        case 1: case 2: {
            static const char* const words[] = {"ddup", "rot", "-rot", "tuck", "rot"};
            static const int needs[] = {2, 3, 3, 2, 3};
            int which = pick(0, 4);
            // The canary beneath the program's cells counts.
            int keep = pick(0, needs[which] - 1);
            while (depth + 1 > keep) {
                emit("drop");
                --depth;
            }
            while (depth + 1 < keep) value(1);
            emit(words[which]);
            break;
        }
        case 3:
            emit(value_code(2) + " vz @ " + (chance(50) ? "/" : "mod"));
            break;
        case 4:
            emit("12 0 do " + value_code(1) + " >r loop");
            break;
        default:
            emit(value_code(1) + " >r r> r> +");
            break;
        }
        while (loops > 0) {
            emit("loop");
            --loops;
        }
        leaves = fails = finished = true;
    }

    // The definition on lines of at most about 70 characters.
    static std::string wrap(const std::string& text) {
        std::istringstream tokens(text);
        std::string lines, token;
        size_t line_start = 0;
        while (tokens >> token) {
            if (!lines.empty()) {
                if (lines.size() - line_start + token.size() > 70) {
                    lines += "\n";
                    line_start = lines.size();
                } else {
                    lines += " ";
                }
            }
            lines += token;
        }
        return lines;
    }
};

// A number from the environment, for runs by hand.
uint32_t from_environment(const char* name, uint32_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? uint32_t(std::strtoul(text, nullptr, 0)) : otherwise;
}

// The text of a session from the echo of `start` up to the echo of `next`.
std::string between(const std::string& output, const std::string& start, const std::string& next) {
    size_t at = output.find(start);
    if (at == std::string::npos) return "";
    size_t end = next.empty() ? std::string::npos : output.find(next, at + start.size());
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The lines that run a program after its definition: the arrays made
// fresh, a canary cell, the program, its stack; the arrays shown where it
// stored into them; an unknown word after one that may leave loop frames
// or second-stack cells counted, whose report's restart empties them;
// the program forgotten, so that a session may run any number of them.
std::string session_lines(const Program& program) {
    std::string text = program.text + " fresh " + canary + " " + program.name + " .S depth drops";
    if (program.touches) text += " show";
    text += "\n";
    if (program.leaves) text += "frames-reset\n";
    return text + "forget " + program.name + "\n";
}

// The programs run in one session with and without the tier; the first
// one whose output differs is named with both outputs. The default run
// also checks the writer: a program that means no error leaves the
// canary beneath its cells (in its stack or in the report of an overflow
// trap), one that means an error makes a report.
void expect_same_with_the_tier(const std::vector<Program>& programs, const char* setting) {
    std::string session = std::string(helpers) + setting + "\n";
    for (const Program& program : programs) session += session_lines(program);
    ProgramRun plain = run_session(session, {});
    ProgramRun tier = run_session(session, {"-O"});
    if (const char* dump = std::getenv("KALVO_DIFF_DUMP"); dump && *dump)
        std::ofstream(std::string(dump) + "/" + programs.front().name + ".fth") << session;
    ASSERT_FALSE(plain.timed_out || tier.timed_out) << setting;
    EXPECT_EQ(plain.status, tier.status) << setting;
    for (size_t n = 0; n < programs.size(); ++n) {
        std::string start = ": " + programs[n].name + " ";
        std::string next = n + 1 < programs.size() ? ": " + programs[n + 1].name + " " : "";
        std::string a = between(plain.output, start, next), b = between(tier.output, start, next);
        std::string sign = programs[n].fails ? "Calls: " : std::string("Stack: ") + canary + " ";
        EXPECT_NE(a.find(sign), std::string::npos) << "the writer's program\n" << programs[n].text << "\n" << a;
        if (a != b) {
            ADD_FAILURE() << setting << "\n" << programs[n].text << "\ndefault:\n" << a << "\n-O:\n" << b;
            return;
        }
    }
    if (plain.output == tier.output) return;
    ADD_FAILURE() << setting << ": the sessions differ\nDEFAULT<<" << plain.output << ">>\nTIER<<" << tier.output
                  << ">>";
}

constexpr int shards = 8;
constexpr uint32_t default_seed = 0x44454653u;
constexpr uint32_t default_count = 40;

class OptimiserDefinitions : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserDefinitions, RandomDefinitionsPrintTheSameWithAndWithoutTheTier) {
    uint32_t seed = from_environment("KALVO_DIFF_SEED", default_seed) + uint32_t(GetParam());
    int count = int(from_environment("KALVO_DIFF_COUNT", default_count));
    DefinitionWriter writer(seed);
    std::vector<Program> programs;
    for (int n = 0; n < count; ++n) programs.push_back(writer.next(GetParam() * count + n));
    expect_same_with_the_tier(programs, settings[GetParam() % int(std::size(settings))]);
}

INSTANTIATE_TEST_SUITE_P(Shards, OptimiserDefinitions, ::testing::Range(0, shards));

}  // namespace
