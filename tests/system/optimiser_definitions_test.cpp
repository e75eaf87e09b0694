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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <fstream>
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
    {"L"}, {"L"}, {"vv @"}, {"vd @"}, {"E ca @"}, {"E cb @"}, {"B ba C@"}, {"depth"},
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
    {"V hdup *"}, {"V V V h3"}, {"V V hswap -"}, {"V >r V r> -"}, {"V >r r r> +"},
    {"V ' hx execute"}, {"V V ' + execute"},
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
    {"hswap", 2, 2}, {"hi", 1, 1, 1}, {">r V r>", 1, 2}, {"2 pick", 2, 3}, {"3 pick", 3, 4},
    {"3 roll", 3, 3}, {"' dup execute", 1, 2}, {"' swap execute", 2, 2},
};

const char* const literals[] = {"0", "1", "1", "2", "3", "3", "5", "7", "-1", "-3", "-7", "10",
                                "100", "-100", "255", "12345", "65536", "2147483647", "0x80000000"};
const char* const divisors[] = {"1", "2", "3", "4", "7", "8", "16", "64", "10", "1000", "-2", "-3", "-8",
                                "5", "6", "9", "13", "100", "641", "-5", "-7", "-1000", "0x40000000",
                                "2147483647", "-2147483647", "0x80000000"};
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
    bool leaves = false;     // may leave loop frames, case values or second-stack cells behind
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
        loops = cases = 0;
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
    int loops = 0;          // counted loops around this point
    int cases = 0;          // case structures around this point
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
    // Where the stack has come above max_depth or below the floor, a
    // statement that does not make that worse: those that take and leave
    // nothing always qualify, so the search ends.
    const Rule& choose(const Rule (&rules)[n], int floor, bool statement) {
        int may_take = std::max(0, depth - floor), most = std::max(max_depth, depth);
        for (;;) {
            const Rule& rule = rules[size_t(pick(0, int(n) - 1))];
            if (rule.loops > loops) continue;
            if (!statement || (rule.takes <= may_take && depth - rule.takes + rule.leaves <= most)) return rule;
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
                if (token == "!" || token == "C!" || token == "+!" || token == "hst" || token == "hbs")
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
            int kind = nesting > 0 && depth < max_depth - 1 ? pick(0, 14) : 0;
            if (kind <= 4) statement(floor);
            else if (kind <= 6) conditional(floor, nesting);
            else if (kind <= 8 && loops < 3) do_loop(floor, nesting);
            else if (kind == 9) begin_loop(nesting);
            else if (kind == 10) exit_in_if();
            else if (kind == 11 && loops < 3) changing_loop(floor);
            else if (kind == 12 && loops < 3) make_or_times(floor, nesting);
            else if (kind == 13) case_select(floor, nesting);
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

    // make (inclusive, no pass where the start lies above the limit) or
    // times (no pass for 0).
    void make_or_times(int floor, int nesting) {
        std::string end = "endtimes";
        if (chance(50)) {
            int start = pick(-2, 3);
            emit(std::to_string(start) + " " + std::to_string(start + pick(-2, 4)) + " make");
            end = "endmake";
        } else {
            emit(std::to_string(pick(0, 3)) + " times");
        }
        ++loops;
        block_to(depth, floor, nesting - 1);
        --loops;
        emit(end);
    }

    // case with a few of branches and the default one, all leaving the
    // same depth.
    void case_select(int floor, int nesting) {
        emit(value_code(1) + " 3 and case");
        int entry = depth, target = entry + (depth < max_depth && chance(50) ? 1 : 0);
        ++cases;
        for (int n = pick(1, 3); n > 0; --n) {
            emit(std::to_string(pick(0, 3)) + " of");
            depth = entry;
            block_to(target, floor, nesting - 1);
            emit("endof");
        }
        depth = entry;
        block_to(target, floor, nesting - 1);
        --cases;
        emit("endcase");
    }

    // A value folded into the sum beneath it.
    void statement_folding() {
        static const char* const folds[] = {"+", "+", "-", "xor", "or", "*"};
        emit(value_code(2) + " " + one_of(folds));
    }

    // begin ... until and begin ... while ... repeat on a counter above
    // the cells below it.
    void begin_loop(int nesting) {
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

    // A loop whose body leaves one cell more, or one fewer, on each of the
    // passes that its literal bounds count: a do loop, or a begin loop on
    // a counter kept on top.
    void changing_loop(int floor) {
        int passes = pick(1, 4);
        bool grows = chance(60);
        // (The begin loop's counter takes a cell more.)
        if (grows ? depth + passes + 1 > max_depth : depth - floor < passes + 1) return statement(floor);
        static const char* const growing[] = {"V", "I", "I V +", "V dup *", "dup", "V hx"};
        static const char* const shrinking[] = {"+", "xor", "V + +", "nip", "drop", "I + +", "hbs"};
        if (chance(65)) {
            // The last pass steps the index onto the limit.
            static const int steps[] = {1, 1, 2, 3, -1, -2};
            int step = steps[pick(0, int(std::size(steps)) - 1)], start = pick(-2, 3);
            emit(std::to_string(start + passes * step) + " " + std::to_string(start) + " do");
            ++loops;
            const char* body = grows ? one_of(growing) : one_of(shrinking);
            if (grows && std::string(body) == "dup" && depth == floor) body = "V";
            emit(expand(body, 2));
            --loops;
            emit(step == 1 ? "loop" : std::to_string(step) + " +loop");
        } else {
            // The counter on top: the cells made or taken beneath it.
            emit(std::to_string(passes) + " begin");
            emit(grows ? value_code(2) + " swap" : "-rot + swap");
            emit("1 - dup 0 = until drop");
        }
        depth += grows ? passes : -passes;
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

    // exit inside if, leaving a value more or not; inside a loop or a case
    // it leaves the loop's frame or the case's value counted.
    void exit_in_if() {
        emit(flag_code(1) + " if");
        if (depth < max_depth && chance(50)) emit(value_code(1));
        emit("exit then");
        if (loops > 0 || cases > 0) leaves = true;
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

    // The definition on lines of at most about 70 characters; a tick and
    // the name it takes stay on one line.
    static std::string wrap(const std::string& text) {
        std::istringstream tokens(text);
        std::string lines, token, name;
        size_t line_start = 0;
        while (tokens >> token) {
            if (token == "'" && tokens >> name) token += " " + name;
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

// The classic programs, each a few definitions ending with the one the
// table names, whose stack after it runs the model beside it computes
// (the system's loops: a do loop runs at least once, and its step's sign
// decides the end; division truncates toward zero).
struct Classic {
    const char* name;
    const char* source;
    std::function<std::vector<int32_t>()> model;
};

// A do loop as the system runs it: the body at least once, then the index
// stepped until it reaches the limit from its side.
void do_loop(int32_t limit, int32_t start, int32_t step, const std::function<void(int32_t)>& body) {
    int32_t index = start;
    do {
        body(index);
        index += step;
    } while (step >= 0 ? index < limit : index > limit);
}

int32_t collatz_steps(int32_t n) {
    int32_t steps = 0;
    for (; n != 1; ++steps) n = n & 1 ? 3 * n + 1 : n / 2;
    return steps;
}

int32_t gcd(int32_t a, int32_t b) {
    while (b) a = std::exchange(b, a % b);
    return a;
}

int32_t fib(int32_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

bool is_prime(int32_t n) {
    if (n < 2) return false;
    for (int32_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// The words the classic programs share.
const char* const classic_helpers =
    ": array build> allot drop does> swap 4 * + ;\n"
    ": barray build> ballot drop does> + ;\n"
    "16 array ca 16 array cb 100 barray flags variable vv variable vd variable seed\n";

const Classic classics[] = {
    {"n1", ": n1 0 5 0 do 4 0 do i j * + loop loop ;",
     [] {
         int32_t sum = 0;
         for (int j = 0; j < 5; ++j)
             for (int i = 0; i < 4; ++i) sum += i * j;
         return std::vector<int32_t>{sum};
     }},
    {"n2", ": n2 0 3 0 do 4 0 do 5 0 do i j + k xor + loop loop loop ;",
     [] {
         int32_t sum = 0;
         for (int k = 0; k < 3; ++k)
             for (int j = 0; j < 4; ++j)
                 for (int i = 0; i < 5; ++i) sum += (i + j) ^ k;
         return std::vector<int32_t>{sum};
     }},
    {"n3", ": n3 0 6 0 do i 1 + 0 do i j + + loop loop ;",
     [] {
         int32_t sum = 0;
         for (int j = 0; j < 6; ++j)
             for (int i = 0; i <= j; ++i) sum += i + j;
         return std::vector<int32_t>{sum};
     }},
    {"n4", ": n4 0 0 10 do i + -1 +loop ;",
     [] {
         int32_t sum = 0;
         do_loop(0, 10, -1, [&](int32_t i) { sum += i; });
         return std::vector<int32_t>{sum};
     }},
    {"n5", ": n5 0 -10 20 do i 2 * + -3 +loop 0 9 0 do i + 2 +loop ;",
     [] {
         int32_t a = 0, b = 0;
         do_loop(-10, 20, -3, [&](int32_t i) { a += 2 * i; });
         do_loop(9, 0, 2, [&](int32_t i) { b += i; });
         return std::vector<int32_t>{a, b};
     }},
    {"n6", ": n6 0 10 1 do 7 -2 do i j * + 3 +loop 3 +loop ;",
     [] {
         int32_t sum = 0;
         do_loop(10, 1, 3, [&](int32_t j) { do_loop(7, -2, 3, [&](int32_t i) { sum += i * j; }); });
         return std::vector<int32_t>{sum};
     }},
    // A loop whose limit is its start runs once, either way; so does one
    // whose limit lies behind the start.
    {"n7", ": n7 0 5 5 do i + loop 7 7 do i + -1 +loop 0 3 do i + loop 3 0 do i + -2 +loop ;",
     [] { return std::vector<int32_t>{5 + 7 + 3 + 0}; }},
    {"n8", "6 vv ! : n8 0 vv @ 0 do vv @ i do i j - + loop loop ;",
     [] {
         int32_t sum = 0;
         for (int j = 0; j < 6; ++j) do_loop(6, j, 1, [&](int32_t i) { sum += i - j; });
         return std::vector<int32_t>{sum};
     }},
    {"n9", ": n9 0 4 0 do 0 i 3 + 0 do i j + j * + loop + loop ;",
     [] {
         int32_t sum = 0;
         for (int j = 0; j < 4; ++j)
             for (int i = 0; i < j + 3; ++i) sum += (i + j) * j;
         return std::vector<int32_t>{sum};
     }},
    {"gc", ": gcd begin dup while tuck mod repeat drop ; : gc 1071 462 gcd 270 192 gcd -48 18 gcd 17 5 gcd ;",
     [] { return std::vector<int32_t>{gcd(1071, 462), gcd(270, 192), gcd(-48, 18), gcd(17, 5)}; }},
    {"cl",
     ": clen 0 swap begin dup 1 <> while dup 1 and if 3 * 1 + else 2 / then swap 1 + swap repeat drop ;\n"
     ": cl 27 clen 97 clen 0 31 1 do i clen + loop ;",
     [] {
         int32_t sum = 0;
         for (int n = 1; n < 31; ++n) sum += collatz_steps(n);
         return std::vector<int32_t>{collatz_steps(27), collatz_steps(97), sum};
     }},
    {"sq", ": isqrt 0 begin ddup dup * < if 1 - nip exit then 1 + again ;\n"
           ": sq 0 isqrt 1 isqrt 15 isqrt 16 isqrt 99 isqrt 10000 isqrt 0 50 0 do i isqrt + loop ;",
     [] {
         auto root = [](int32_t n) {
             int32_t r = 0;
             while ((r + 1) * (r + 1) <= n) ++r;
             return r;
         };
         int32_t sum = 0;
         for (int n = 0; n < 50; ++n) sum += root(n);
         return std::vector<int32_t>{0, 1, 3, 4, 9, 100, sum};
     }},
    // The byte sieve over the odd numbers 3 .. 201.
    {"sv",
     ": sv 100 0 do 1 i flags C! loop 0 100 0 do i flags C@ if i dup + 3 + dup i +\n"
     "begin dup 100 < while 0 over flags C! over + repeat ddrop 1 + then loop ;",
     [] {
         int32_t count = 0;
         for (int n = 3; n <= 201; n += 2) count += is_prime(n);
         return std::vector<int32_t>{count};
     }},
    {"td",
     ": prime? 3 begin ddup dup * >= while ddup mod 0 = if ddrop 0 exit then 2 + repeat ddrop -1 ;\n"
     ": td 1 300 3 do i prime? if 1 + then 2 +loop 91 prime? 97 prime? ;",
     [] {
         int32_t count = 1;
         for (int n = 3; n < 300; n += 2) count += is_prime(n);
         return std::vector<int32_t>{count, 0, -1};
     }},
    {"bs",
     ": random seed @ 75 * 74 + 65537 mod dup seed ! ;\n"
     ": bs 12345 seed ! 12 0 do random 1000 mod i ca ! loop\n"
     "12 1 do 12 i - 0 do i ca @ i 1 + ca @ ddup > if i ca ! i 1 + ca ! else ddrop then loop loop\n"
     "12 0 do i ca @ loop ;",
     [] {
         std::vector<int32_t> cells;
         int32_t seed = 12345;
         for (int n = 0; n < 12; ++n) {
             seed = (seed * 75 + 74) % 65537;
             cells.push_back(seed % 1000);
         }
         std::sort(cells.begin(), cells.end());
         return cells;
     }},
    // 3 x 3 matrices in cell arrays: ma[r,c] = r + c + 1, mb[r,c] = r * c - 1.
    {"mm",
     ": mm 3 0 do 3 0 do j i + 1 + j 3 * i + ca ! j i * 1 - j 3 * i + cb ! loop loop\n"
     "3 0 do 3 0 do 0 3 0 do k 3 * i + ca @ i 3 * j + cb @ * + loop loop loop ;",
     [] {
         std::vector<int32_t> product;
         for (int r = 0; r < 3; ++r)
             for (int c = 0; c < 3; ++c) {
                 int32_t sum = 0;
                 for (int x = 0; x < 3; ++x) sum += (r + x + 1) * (x * c - 1);
                 product.push_back(sum);
             }
         return product;
     }},
    // Recursion through an execution token kept on the second stack.
    {"fb",
     ": fibx over 2 < if drop exit then >r dup 1 - r r execute swap 2 - r r execute + r> drop ;\n"
     ": fib ' fibx fibx ; : fb 0 10 0 do i fib + loop 9 fib 1 fib ;",
     [] {
         int32_t sum = 0;
         for (int n = 0; n < 10; ++n) sum += fib(n);
         return std::vector<int32_t>{sum, fib(9), fib(1)};
     }},
    {"fi", ": fibi 0 1 rot 0 do tuck + loop drop ; : fi 1 fibi 2 fibi 10 fibi 30 fibi ;",
     [] { return std::vector<int32_t>{fib(1), fib(2), fib(10), fib(30)}; }},
    {"dv", ": dv 0 20 -20 do i 7 / + i -3 mod + i 4 / + i 1 / - i 3 mod + loop ;",
     [] {
         int32_t sum = 0;
         for (int i = -20; i < 20; ++i) sum += i / 7 + i % -3 + i / 4 - i / 1 + i % 3;
         return std::vector<int32_t>{sum};
     }},
    {"dw", "-3 vd ! : dw 0 10 -10 do i vd @ / + i vd @ mod 2 * + loop 100 vd @ / ;",
     [] {
         int32_t sum = 0;
         for (int i = -10; i < 10; ++i) sum += i / -3 + 2 * (i % -3);
         return std::vector<int32_t>{sum, 100 / -3};
     }},
    {"cm",
     ": cm 0 6 -6 do i 0 < + i 2 > - i 3 = 5 and + i 0 <> + i 1 <= 2 and + i -2 >= + i 4 < i 0 = * + loop ;",
     [] {
         auto flag = [](bool b) { return b ? -1 : 0; };
         int32_t sum = 0;
         for (int i = -6; i < 6; ++i)
             sum += flag(i < 0) - flag(i > 2) + (flag(i == 3) & 5) + flag(i != 0) + (flag(i <= 1) & 2) +
                    flag(i >= -2) + flag(i < 4) * flag(i == 0);
         return std::vector<int32_t>{sum};
     }},
    {"sw", ": sw 1 2 3 5 0 do rot over + -rot swap i + loop ;",
     [] {
         int32_t a = 1, b = 2, c = 3;
         for (int i = 0; i < 5; ++i) {
             // rot: b c a; over +: b c (a + c); -rot: (a + c) b c; swap: (a + c) c b.
             int32_t na = a + c, nb = c, nc = b + i;
             a = na, b = nb, c = nc;
         }
         return std::vector<int32_t>{a, b, c};
     }},
    {"tk", ": tk 0 6 0 do i 2 tuck * + + loop 7 8 ddup - rot * ;",
     [] {
         int32_t sum = 0;
         for (int i = 0; i < 6; ++i) sum += 2 + 2 * i;  // s i 2 tuck: s 2 i 2
         return std::vector<int32_t>{sum, 8, (7 - 8) * 7};  // 7 8 7 8 - rot: 8 -1 7
     }},
    {"as", ": as 10 0 do i i * i ca ! i ca @ i ca @ + i cb ! loop 0 10 0 do i cb @ + loop ;",
     [] {
         int32_t sum = 0;
         for (int i = 0; i < 10; ++i) sum += 2 * i * i;
         return std::vector<int32_t>{sum};
     }},
    {"ad", ": ad 8 0 do i 10 * i ca ! loop 8 0 do i ca dup @ i + swap ! loop 0 8 0 do i ca @ + loop ;",
     [] { return std::vector<int32_t>{11 * 28}; }},
    {"bt", ": bt 16 0 do i i flags C! loop 16 0 do i flags dup C@ 3 * swap C! loop 0 16 0 do i flags C@ + loop ;",
     [] { return std::vector<int32_t>{3 * 120}; }},
    {"rv",
     ": rv 10 0 do i i * i ca ! loop 5 0 do i ca @ 9 i - ca @ i ca ! 9 i - ca ! loop 10 0 do i ca @ loop ;",
     [] {
         std::vector<int32_t> cells;
         for (int i = 9; i >= 0; --i) cells.push_back(i * i);
         return cells;
     }},
    // Words that read the caller's index, store into the array it reads,
    // change the depth, leave by exit inside if.
    {"ci", ": hi i + ; : ci 0 5 0 do hi loop 0 3 0 do 4 1 do hi loop loop ;",
     [] { return std::vector<int32_t>{10, 3 * (1 + 2 + 3)}; }},
    {"cs", ": put dup i ca ! ; : cs 0 6 0 do i 3 * put drop i ca @ + loop ;",
     [] { return std::vector<int32_t>{3 * 15}; }},
    {"ce", ": clamp dup 10 > if drop 10 exit then dup 0 < if drop 0 then ; : ce 0 20 -5 do i clamp + loop ;",
     [] {
         int32_t sum = 0;
         for (int i = -5; i < 20; ++i) sum += std::clamp(i, 0, 10);
         return std::vector<int32_t>{sum};
     }},
    {"cd", ": two dup 2 * ; : cd 0 5 0 do i two + + loop ;",
     [] { return std::vector<int32_t>{3 * 10}; }},
    {"ds", ": dsum 0 swap begin dup while dup 10 mod rot + swap 10 / repeat drop ;\n"
           ": ds 12345 dsum 0 dsum 909 dsum 0 100 90 do i dsum + loop ;",
     [] {
         auto digits = [](int32_t n) {
             int32_t sum = 0;
             for (; n; n /= 10) sum += n % 10;
             return sum;
         };
         int32_t sum = 0;
         for (int n = 90; n < 100; ++n) sum += digits(n);
         return std::vector<int32_t>{15, 0, 18, sum};
     }},
    {"pw", ": pow 1 swap 0 do over * loop nip ; : pw 3 4 pow 2 10 pow -2 5 pow 7 1 pow ;",
     [] { return std::vector<int32_t>{81, 1024, -32, 7}; }},
    // times and make: the loops that can run no pass at all.
    {"tm", ": tm 0 4 times i + endtimes 0 times 100 + endtimes 1 5 make i + endmake 5 1 make 1000 + endmake ;",
     [] { return std::vector<int32_t>{6 + 15}; }},
};

// The stack the model computes, as `.S` prints it.
std::string stack_text(const std::vector<int32_t>& cells) {
    if (cells.empty()) return "Stack: empty";
    std::string text = "Stack:";
    for (int32_t cell : cells) text += " " + std::to_string(cell);
    return text + " ";
}

// What the run of `name` printed up to the next prompt: the line of `.S`,
// or a report.
std::string printed_stack(const std::string& output, const std::string& name) {
    std::string echo = "\n(0) " + name + " .S depth drops ";
    size_t at = output.find(echo);
    if (at == std::string::npos) return "(not run)";
    at += echo.size();
    return output.substr(at, output.find("\n(", at) - at);
}

class OptimiserClassics : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserClassics, PrintWhatTheModelComputesWithAndWithoutTheTier) {
    std::string session = std::string(classic_helpers) + settings[GetParam()] + "\n";
    for (const Classic& classic : classics)
        session += std::string(classic.source) + "\n" + classic.name + " .S depth drops\n";
    for (const char* mode : {"", "-O"}) {
        std::vector<std::string> args;
        if (*mode) args.push_back(mode);
        ProgramRun run = run_session(session, args);
        ASSERT_FALSE(run.timed_out) << mode;
        for (const Classic& classic : classics)
            EXPECT_EQ(printed_stack(run.output, classic.name), stack_text(classic.model()))
                << settings[GetParam()] << " " << mode << "\n" << classic.source;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, OptimiserClassics, ::testing::Range(0, int(std::size(settings))));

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
// stored into them; an unknown word after one that may leave loop frames,
// case values or second-stack cells counted, whose report's restart
// empties them;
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

// Errors on purpose inside whole definitions: the room taken by an index
// in a deep stack, the ordinary words on too few cells or past the room,
// a division by zero through a variable, the second stack filled or
// emptied, the overflow trap in a sum, a sixth loop after loops left by
// exit. Each report (its stack, its calls, its message) reads the same
// with the tier, and its message is the one named.
struct ErrorCase {
    const char* program;  // definitions and the line that runs the last
    const char* message;
};

const ErrorCase errors_on_purpose[] = {
    {": e1 13 0 do i loop 3 0 do 2 0 do i j + loop loop ; e1", "Stack -> overflow"},
    {": e2 0 12 0 do i + 3 0 do i j + loop drop drop 1 + loop 2 0 do i i loop ; e2", "Stack -> overflow"},
    {": e3 0 5 0 do 4 0 do i j * + 1 tuck loop loop ; e3", "Stack -> overflow"},
    {": e4 1 2 3 0 do i + loop ddrop ddup ; e4", "Stack -> underflow"},
    {": e5 5 0 do i vv @ + 2 rot loop ; e5", "Stack -> underflow"},
    {": e6 0 3 0 do 4 0 do i j + -rot loop loop ; e6", "Stack -> underflow"},
    {": e7 0 10 0 do i 5 - vz @ / + loop ; e7", "Division by zero or quotient too large (not 32-bits)"},
    {": e8 0 10 0 do 3 0 do i j + vz @ mod + loop loop ; e8",
     "Division by zero or quotient too large (not 32-bits)"},
    {": e9 0 3 0 do i 1 + vz @ i 5 + ca ! i 5 + ca @ / + loop ; e9",
     "Division by zero or quotient too large (not 32-bits)"},
    {": e10 0 20 0 do i >r i + loop ; e10", "Second stack -> overflow"},
    {": e11 3 0 do i >r loop r> r> + r> + r> ; e11", "Second stack -> underflow"},
    {"-1 ?iarithoverflow ! : e12 0 100 0 do i 30000000 * + loop ; 0 ?iarithoverflow ! e12",
     "Integer arithmetic overflow"},
    {": e13 5 0 do i 2 = if exit then loop ; : e14 e13 e13 e13 e13 2 0 do 2 0 do i loop loop ; e14",
     "Too many nested loops control structures"},
    {": e15 3 0 do i 1 = if exit then loop ; : e16 e15 e15 i 10 * 2 0 do 2 0 do 2 0 do 2 0 do i loop loop loop\n"
     "loop ; e16",
     "Too many nested loops control structures"},
};

class OptimiserErrorsOnPurpose : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserErrorsOnPurpose, ReportTheSameWithAndWithoutTheTier) {
    std::string session = std::string(helpers) + settings[GetParam()] + "\nfresh\n";
    for (const ErrorCase& error : errors_on_purpose) session += std::string(error.program) + "\nframes-reset\n";
    ProgramRun plain = run_session(session, {});
    ProgramRun tier = run_session(session, {"-O"});
    ASSERT_FALSE(plain.timed_out || tier.timed_out);
    for (const ErrorCase& error : errors_on_purpose) {
        std::string start = "(0) " + std::string(error.program).substr(0, 6);
        std::string a = between(plain.output, start, "frames-reset"), b = between(tier.output, start, "frames-reset");
        EXPECT_NE(a.find(std::string("\n") + error.message + "\n"), std::string::npos)
            << settings[GetParam()] << "\n" << a;
        EXPECT_EQ(a, b) << settings[GetParam()];
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, OptimiserErrorsOnPurpose, ::testing::Range(0, int(std::size(settings))));

constexpr int shards = 8;
constexpr uint32_t default_seed = 0x44454653u;
constexpr uint32_t default_count = 40;
// Programs per session, and the most text: the whole session is written
// to the program's input before its output is read, so a session stays
// well inside what a pipe holds (64 KB).
constexpr size_t per_session = 40;
constexpr size_t session_text = 40000;

class OptimiserDefinitions : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserDefinitions, RandomDefinitionsPrintTheSameWithAndWithoutTheTier) {
    uint32_t seed = from_environment("KALVO_DIFF_SEED", default_seed) + uint32_t(GetParam());
    int count = int(from_environment("KALVO_DIFF_COUNT", default_count));
    SCOPED_TRACE("KALVO_DIFF_SEED=" + std::to_string(seed - uint32_t(GetParam())) +
                 " KALVO_DIFF_COUNT=" + std::to_string(count));
    DefinitionWriter writer(seed);
    std::vector<Program> programs;
    size_t text = 0;
    for (int n = 0; n < count; ++n) {
        programs.push_back(writer.next(GetParam() * count + n));
        text += session_lines(programs.back()).size();
        if (programs.size() == per_session || text > session_text || n == count - 1) {
            expect_same_with_the_tier(programs, settings[GetParam() % int(std::size(settings))]);
            if (HasFailure()) return;
            programs.clear();
            text = 0;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, OptimiserDefinitions, ::testing::Range(0, shards));

// The default seed's programs hold every shape the set is for, so that an
// edit of the grammar cannot quietly drop one.
TEST(OptimiserDefinitionsWriter, TheProgramsHoldEveryShape) {
    const char* const shapes[] = {
        " do ", " i ", " j ", " k ", " loop ", " 1 +loop ", " 2 +loop ", " 3 +loop ", " -1 +loop ", " -2 +loop ",
        " begin ", " until ", " while ", " repeat ", " again ", " exit ", " if ", " else ", " then ",
        " < ", " > ", " = ", " <> ", " <= ", " >= ", " 0 = ", " 0 < ",
        " + ", " - ", " * ", " and ", " or ", " xor ", " / ", " mod ", " vd @ / ", " vd @ mod ", " vz @ ",
        " -3 / ", " 7 mod ", " 16 / ", " negate ", " abs ",
        " dup ", " drop ", " swap ", " over ", " rot ", " -rot ", " nip ", " tuck ", " ddup ", " ddrop ",
        " 2 pick ", " 3 roll ", " execute ", " depth ", " make ", " times ", " 0 times ", " case ", " of ",
        " endcase ",
        " ca ! ", " ca @ ", " ba C! ", " ba C@ ", " vv +! ", " cb +! ", " ca dup @ ", " >r ", " r> ",
        " hi ", " hbs ", " hst ", " hdup ", " hx ", " h3 ",
    };
    DefinitionWriter writer(default_seed);
    std::string all, line;
    int failing = 0;
    for (int n = 0; n < shards * int(default_count); ++n) {
        Program program = writer.next(n);
        failing += program.fails;
        std::istringstream lines(program.text);
        while (std::getline(lines, line)) all += " " + line;
    }
    all += " ";
    for (const char* shape : shapes) EXPECT_NE(all.find(shape), std::string::npos) << shape;
    EXPECT_GE(failing, 10);
}

}  // namespace
