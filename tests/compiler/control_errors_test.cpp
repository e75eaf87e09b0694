// The compile-time errors of the control structures: each word outside
// compile state, each middle or closing word without its opening word,
// each structure left open at `;`, the structure stack's limit, and
// ?enought in both of its forms.
#include <gtest/gtest.h>

#include "compiler/definition_state.h"
#include "tests/support/control_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Feeds faulty definitions to the compiler and checks the message each one prints. Most tests are
// tables of source text and expected message, whose rows run in child processes so that one error
// cannot upset the next row. Together they pin down how the structure stack is used: an opening
// word leaves a record, later words demand a certain kind on top, and ; reports what is still
// open. A few tests also compile valid words and check their code and results.
struct ErrorRow {
    const char* source;
    const char* message;
};

void expect_errors(const ErrorRow* rows, size_t count) {
    for (size_t n = 0; n < count; ++n) {
        ChildRun r = run_lines_in_child({rows[n].source});
        EXPECT_TRUE(reported(r, rows[n].message)) << rows[n].source << " printed " << r.output;
    }
}

// Takes the row count from the array type, so a table can grow without a number to update; the
// call inside passes two arguments and so reaches the other overload.
template <size_t N>
void expect_errors(const ErrorRow (&rows)[N]) {
    expect_errors(rows, N);
}

TEST(ControlErrors, EveryControlWordNeedsCompileState) {
    // None of these sources opens a definition with a colon, so each word is met in execute state.
    expect_each_reports({"if", "else", "then", "endif", "begin", "again", "until", "while", "repeat",
                           "loop0", "loop1", "loop2", "loop3", "times", "endtimes", "do", "enddo", "loop",
                           "+enddo", "+loop", "+uenddo", "+uloop", "make", "+make", "endmake", "when",
                           "notwhen", "case", "of", "endof", "tipof", "endcase", "?enought"},
                        "System must be in compile state, not execute state");
}

TEST(ControlErrors, MiddleAndClosingWordsNeedTheirOpeningWord) {
    // The check looks at the kind of record on top, not just for an empty stack: begin else fails
    // although a structure is open. Some words change the record, so begin 0 while until fails
    // because while has taken the place of the begin, and case 1 of endcase fails because the of
    // is still open.
    const ErrorRow rows[] = {
        {": t else", "'IF' not called beforehand"},
        {": t then", "'IF' not called beforehand"},
        {": t endif", "'IF' not called beforehand"},
        {": t begin else", "'IF' not called beforehand"},
        {": t 1 if else else", "'IF' not called beforehand"},
        {": t again", "'BEGIN' not called beforehand"},
        {": t until", "'BEGIN' not called beforehand"},
        {": t while", "'BEGIN' not called beforehand"},
        {": t if again", "'BEGIN' not called beforehand"},
        {": t begin 0 while until", "'BEGIN' not called beforehand"},
        {": t repeat", "'WHILE' not called beforehand"},
        {": t begin repeat", "'WHILE' not called beforehand"},
        {": t endtimes", "'TIMES' not called beforehand"},
        {": t do endtimes", "'TIMES' not called beforehand"},
        {": t enddo", "'DO' not called beforehand"},
        {": t loop", "'DO' not called beforehand"},
        {": t +enddo", "'DO' not called beforehand"},
        {": t +uloop", "'DO' not called beforehand"},
        {": t times enddo", "'DO' not called beforehand"},
        {": t make enddo", "'DO' not called beforehand"},
        {": t make 1 when enddo", "'DO' not called beforehand"},
        {": t endmake", "''MAKE' not called beforehand"},
        {": t do endmake", "''MAKE' not called beforehand"},
        {": t do 1 when endmake", "''MAKE' not called beforehand"},
        {": t when", "'DO' not called beforehand"},
        {": t notwhen", "'DO' not called beforehand"},
        {": t times 1 when", "'DO' not called beforehand"},
        // One when directly in the loop; none inside another structure.
        {": t 3 0 do 1 if 1 when", "'DO' not called beforehand"},
        {": t 3 0 do 1 when 1 when", "'DO' not called beforehand"},
        {": t 1 3 make 1 notwhen 1 notwhen", "'DO' not called beforehand"},
        {": t 3 0 do begin 1 when", "'DO' not called beforehand"},
        {": t of", "'CASE' not called beforehand"},
        {": t endcase", "'CASE' not called beforehand"},
        {": t begin 1 of", "'CASE' not called beforehand"},
        {": t case 1 of endcase", "'CASE' not called beforehand"},
        {": t case 1 of 2 tipof endcase", "'CASE' not called beforehand"},
        {": t endof", "'OF' not called beforehand"},
        {": t tipof", "'OF' not called beforehand"},
        {": t case endof", "'OF' not called beforehand"},
        {": t case 1 of 2 endof endof", "'OF' not called beforehand"},
        {": t case 1 of 2 endof tipof", "'OF' not called beforehand"},
        // The local counters need the frame of 1loc ... 4loc.
        {": t begin loop0", "nLOC (0LOC, 1LOC, 2LOC or 3LOC) not called beforehand"},
        {": t begin loop3", "nLOC (0LOC, 1LOC, 2LOC or 3LOC) not called beforehand"},
    };
    expect_errors(rows);
}

// A frame of one cell has no cell 1; with the frame, a missing begin is
// error 63.
TEST(ControlErrors, LocalCounterLoopsCheckTheFrameAndTheirBegin) {
    const struct {
        // The number of cells: loop1 uses cell 1 and loop3 uses cell 3, so a frame of 3, with
        // cells 0 to 2, refuses loop3.
        uint32_t frame;
        const char* source;
        const char* message;
    } rows[] = {
        {1, "begin loop1", "nLOC (0LOC, 1LOC, 2LOC or 3LOC) not called beforehand"},
        {3, "begin loop3", "nLOC (0LOC, 1LOC, 2LOC or 3LOC) not called beforehand"},
        {1, "loop0", "'BEGIN' not called beforehand"},
        {4, "if loop3", "'BEGIN' not called beforehand"},
    };
    for (const auto& row : rows) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.line(": t");
            // Set by hand while t is open, so the loop words see a frame although no code for one
            // is compiled; t is never run.
            definition_flags.local_frame = row.frame;
            s.line(row.source);
        });
        EXPECT_TRUE(reported(r, row.message)) << row.source << r.output;
    }
}

// `;` names the structure on top of the stack.
TEST(ControlErrors, EachStructureLeftOpenGivesItsOwnErrorAtSemicolon) {
    // The order of nesting decides: if begin ; complains of the begin, and begin if ; of the if.
    // After when or notwhen, do and make share one message. endof goes back to the message of an
    // open case, and so does tipof, although endcase refuses to follow tipof directly.
    const ErrorRow rows[] = {
        {": t begin ;", "BEGIN... structure not ended"},
        {": t if begin ;", "BEGIN... structure not ended"},
        {": t begin 0 while ;", "BEGIN...WHILE...REPEAT structure not endded"},
        {": t if ;", "IF...ELSE...ENDIF structure not ended"},
        {": t 1 if 2 else ;", "IF...ELSE...ENDIF structure not ended"},
        {": t begin if ;", "IF...ELSE...ENDIF structure not ended"},
        {": t times ;", "TIMES...ENDTIMES structure not ended"},
        {": t do ;", "DO...ENDDO structure not ended"},
        {": t make ;", "MAKE...ENDMAKE structure not ended"},
        {": t +make ;", "MAKE...ENDMAKE structure not ended"},
        {": t do 1 when ;", "DO...(NOT)WHEN...ENDDO or LOOP...(NOT)WHEN...ENDLOOP structure not ended"},
        {": t make 1 notwhen ;", "DO...(NOT)WHEN...ENDDO or LOOP...(NOT)WHEN...ENDLOOP structure not ended"},
        {": t case ;", "CASE...ENDCASE structure not ended"},
        {": t case 1 of 2 endof ;", "CASE...ENDCASE structure not ended"},
        {": t case 1 of 2 tipof ;", "CASE...ENDCASE structure not ended"},
        {": t case 1 of ;", "CASE...OF..ENDOF...ENDCASE structure not ended"},
    };
    expect_errors(rows);
}

// 24 records of two dwords fill the 192 bytes; a case record grows by one
// dword with each of ... endof.
TEST(ControlErrors, TheStructureStackHoldsTwentyFourRecords) {
    std::string ifs, thens;
    for (int n = 0; n < 24; ++n) {
        ifs += " 1 if";
        thens += " then";
    }
    CompilerSession s;
    // 24 records of 8 bytes are exactly 192, so this nesting must still compile. Each if gets a
    // true flag, so the 7 in the middle is reached.
    s.line((": t" + ifs + " 7" + thens + " ;").c_str());
    EXPECT_EQ(s.run_word("t"), (Stack{7}));

    std::string begins;
    for (int n = 0; n < 23; ++n) begins += " begin";
    // The first three rows add a record to a full stack. The last opens 23 begins and a do, 48
    // dwords in all, so it shows that when needs more room than the do record it follows.
    expect_each_reports({
        ": t" + ifs + " 1 if",
        ": t" + ifs + " 3 0 do",
        ": t" + ifs + " case",
        // 46 dwords and a case record of two: of needs one more.
        ": t" + begins + " 0 case 1 of",
        ": t" + begins + " 3 0 do 1 when",
    }, "Too many nested control structures");
}

TEST(ControlErrors, EnoughtWithoutSafeRemovesTheDeclaration) {
    CompilerSession s;
    // Made before the definition, while the next start address can still be asked for. Nothing is
    // added to it, as the 5 and ?enought must leave no code.
    Expected e(next_definition_start());
    s.line(": t 5 ?enought ;");
    EXPECT_EQ(s.code("t"), e.end());
    Expected f(next_definition_start());
    s.line(": f 7 5 ?enought 8 ;");
    f.push(7).push(8);
    EXPECT_EQ(s.code("f"), f.end());
    // Only the number next to ?enought goes, so the 7 stays. No check is left either: five cells
    // were declared, yet the word runs with just the 7 on the stack.
    EXPECT_EQ(s.run_word("f"), (Stack{7, 8}));
}

TEST(ControlErrors, EnoughtWithSafeChecksTheDepthAtRunTime) {
    CompilerSession s;
    set_switch(var_safe, true);
    Expected e(next_definition_start());
    s.line(": t 2 ?enought ;");
    // The count stays as an ordinary checked push of 14 bytes, and the routine called after it
    // uses the count at run time.
    e.bytes({0x83, 0xEE, 0x04}).call(stack_overflow_routine()).bytes({0xC7, 0x06, 2, 0, 0, 0}).call("rt_?enought");
    EXPECT_EQ(s.code("t"), e.end());
    EXPECT_EQ(s.run_word("t", {1, 2}), (Stack{1, 2}));
    EXPECT_EQ(s.run_word("t", {1, 2, 3}), (Stack{1, 2, 3}));
    // A count of -1 asks for nothing, so it passes even on an empty stack and is then dropped.
    s.line(": u -1 ?enought ;");
    EXPECT_EQ(s.run_word("u"), (Stack{}));

    ChildRun r = run_lines_in_child({": t 3 ?enought ; 1 2 t"}, true);
    EXPECT_TRUE(reported(r, "Stack -> underflow")) << r.output;
    // The report shows the stack with the declared count still on it.
    EXPECT_NE(r.output.find("Stack: 1 2 3 "), std::string::npos) << r.output;
}

TEST(ControlErrors, EnoughtWithoutSafeNeedsANumberJustBefore) {
    // Without the switch the count must be removed during compilation, so the last thing compiled
    // has to be a number push: dup is not one, and the second row has compiled nothing.
    const ErrorRow rows[] = {
        {": t dup ?enought ;", "An integer constant must be compiled before ?ENOUGHT"},
        {": t ?enought ;", "An integer constant must be compiled before ?ENOUGHT"},
        // Removing a push before a branch target would move the target.
        {": t 5 begin ?enought ;", "An integer constant must be compiled before ?ENOUGHT"},
    };
    expect_errors(rows);
}

}  // namespace
