// The optimising tier (-O) at the seams of its register caches: the top
// cell kept in EAX after pushes, fetches and stores, the cell kept in EBX
// across begin and do loops, cell-array elements made in EAX and flags
// tested in EAX, where control merges, where calls, stores, hex code and
// execute change what the registers were thought to hold. A table of
// hand-written programs and random programs from a fixed seed run in child
// sessions with and without -O, under each setting of ?safe and
// ?iarithoverflow, and must print the same stacks and reports.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernel/machine.h"
#include "platform/process/stack_arena.h"
#include "tests/support/run_program.h"
#include "tests/support/tier_session.h"

namespace {

using namespace kalvo::testing;

ProgramRun run_session(const std::string& input, std::vector<std::string> args, int break_after_ms = -1) {
    return run_tier_session(input, std::move(args), 60000, break_after_ms);
}

// The words the programs use: a variable, a cell array and a byte array
// (whose children the tier makes in line), a word that changes the cell
// below the top, one that changes the one below that, one that yields,
// one that runs dust under a dynamic array, one small enough to be copied
// in line.
const char* const helpers =
    "variable vv 5 vv !\n"
    ": arr build> allot drop does> swap 4 * + ; 16 arr va\n"
    ": barr build> ballot drop does> + ; 64 barr vb\n"
    ": hs swap 100 + swap ; : hb >r drop 99 r> ; : hu 1 + ;\n"
    ": h3 Yield ; dynamic arr dq : h5 8 alloc dq ; : h4 free dq dust h5 ; h5\n";

// The compiler switches each set of programs runs under.
const char* const settings[] = {
    "0 ?safe ! 0 ?iarithoverflow !",
    "-1 ?safe ! 0 ?iarithoverflow !",
    "0 ?safe ! -1 ?iarithoverflow !",
    "-1 ?safe ! -1 ?iarithoverflow !",
};

// The output of a session from the echo of the definition that starts
// with `start` up to the next definition's echo.
std::string from_echo(const std::string& output, const std::string& start) {
    size_t at = output.find("(0) " + start);
    if (at == std::string::npos) return "";
    size_t next = output.find("\n(0) : ", at + 1);
    return output.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// Each program is one line that starts with ": name "; they run in one
// session with and without the tier, and the first one whose output
// differs is named with both outputs.
void expect_same_with_the_tier(const std::vector<std::string>& programs, const char* setting) {
    std::string session = std::string(helpers) + setting + "\n";
    // After each program an unknown word: the error's restart empties the
    // loop frames that an exit from inside a loop leaves counted.
    for (const std::string& program : programs) session += program + " .S depth drops\nloops-reset\n";
    ProgramRun plain = run_session(session, {});
    ProgramRun tier = run_session(session, {"-O"});
    ASSERT_FALSE(plain.timed_out || tier.timed_out) << setting;
    EXPECT_EQ(plain.status, tier.status) << setting;
    if (plain.output == tier.output) return;
    for (const std::string& program : programs) {
        std::string start = program.substr(0, program.find(' ', 2) + 1);
        std::string a = from_echo(plain.output, start), b = from_echo(tier.output, start);
        if (a != b) {
            ADD_FAILURE() << setting << "\n" << program << "\ndefault:\n" << a << "\n-O:\n" << b;
            return;
        }
    }
    ADD_FAILURE() << setting << ": the sessions differ\nDEFAULT<<" << plain.output << ">>\nTIER<<" << tier.output
                  << ">>";
}

// Hand-written programs, each aimed at one seam.
const char* const seam_cases[] = {
    // Control merging with the top in EAX or EBX.
    ": c1 5 vv @ if 1 + else 2 + then 3 + ; c1",
    ": c2 vv @ dup not if drop 7 then 1 + ; c2",
    ": c3 vv @ dup if 1 + then dup + ; c3",
    ": c4 0 begin 1 + dup 5 = until 10 * ; c4",
    ": c5 0 begin dup 5 < while 1 + repeat 3 + ; c5",
    ": c6 0 begin 1 + dup 4 > if exit then again ; c6",
    ": c7 vv @ 3 and case 1 of 10 endof 2 of 20 endof 30 endcase 1 + ; c7",
    ": c53 vv @ 1 if 2 + then 3 + ; c53",
    ": c54 vv @ dup 5 > if drop 0 then 1 + ; c54",
    ": c72 vv @ begin dup 20 < while dup + repeat 1 + ; c72",
    ": c73 vv @ begin 1 - dup not until 7 + ; c73",
    ": c77 vv @ dup 3 > if 1 + else 1 - then dup 4 > if 10 + then ; c77",
    ": c47 0 begin dup 3 and if 1 + else 3 + then dup 20 > until ; c47",
    ": c48 0 5 begin swap over + swap 1 - dup not until drop ; c48",
    ": c41 0 3 0 do 2 begin dup + 1 - dup 10 > until + loop ; c41",
    ": c60 0 5 0 do i + dup 6 > if drop 0 then loop ; c60",
    ": c69 0 3 0 do i + i 1 and if 7 xor then loop ; c69",
    ": c82 0 vv @ 7 and 0 do i 2 < if i + else dup + then loop ; c82",
    ": c83 0 4 0 do i case 0 of 1 + endof 1 of 2 + endof 10 + endcase loop ; c83",
    ": c62 0 begin vv @ + dup 20 > until ; c62",
    ": c63 0 begin dup vv @ + swap drop dup 20 > until ; c63",
    // Calls of words that change the cells below the top.
    ": c8 1 2 vv @ hb + ; c8",
    ": c10 0 3 0 do i hs + loop ; c10",
    ": c10b 0 3 0 do i + 1 hs drop loop ; c10b",
    ": c46 1 begin dup + dup 100 > if exit then 1 hs drop again ; c46",
    ": c89 0 3 0 do h3 i + h3 loop ; c89",
    ": c36 0 3 0 do i h4 va @ + loop ; c36",
    ": c27 0 3 0 do 2 0 do h3 i j + + loop loop ; c27",
    // Stores into a variable or an element that is also on the stack or
    // was just fetched.
    ": c11 vv @ 7 vv ! vv @ + 5 vv ! ; c11",
    ": c12 vv dup @ swap 9 swap ! vv @ + 5 vv ! ; c12",
    ": c13 vv @ 3 vv +! vv @ + 5 vv ! ; c13",
    ": c43 vv @ 9 vv ! 1 + 5 vv ! ; c43",
    ": c44 vv @ vv ! vv @ 1 + ; c44",
    ": c45 5 vv ! vv @ dup vv +! vv @ + 5 vv ! ; c45",
    ": c56 vv @ 0 vv ! vv @ swap - 5 vv ! ; c56",
    ": c64 vv @ 1 + vv ! vv @ 5 vv ! ; c64",
    ": c65 vv @ 1 + dup vv ! vv @ + 5 vv ! ; c65",
    ": c66 0 5 0 do vv @ + vv @ 1 + vv ! loop 5 vv ! ; c66",
    ": c67 1 3 0 do dup + dup vv ! vv @ + loop 5 vv ! ; c67",
    ": c76 vv @ 3 0 do dup vv ! 1 + loop vv @ + 5 vv ! ; c76",
    ": c113 0 3 0 do vv @ 1 + vv ! vv @ + loop 5 vv ! ; c113",
    ": c40 0 vv ! begin vv @ 5 < while 1 vv +! repeat vv @ 5 vv ! ; c40",
    ": c14 3 va @ 5 3 va ! 3 va @ + ; c14",
    ": c15 0 4 0 do i va @ + i 1 + i va ! i va @ + loop ; c15",
    ": c42 3 vb C@ 77 3 vb C! 3 vb C@ + ; c42",
    ": c51 2 dup va ! 2 va @ 1 + 2 va ! 2 va @ ; c51",
    ": c52 0 4 0 do i i va ! loop 0 4 0 do i va @ + loop ; c52",
    ": c61 0 4 0 do i va @ i 1 + va ! i va @ + loop ; c61",
    ": c84 0 4 0 do i va @ + 1 i va ! loop 0 4 0 do i va @ + loop ; c84",
    ": c85 2 va 0 over ! @ 5 + ; c85",
    ": c86 2 va dup @ 1 + swap ! 2 va @ ; c86",
    ": c87 0 3 0 do 2 va @ + 2 va @ 1 + 2 va ! loop ; c87",
    ": c115 3 vb C@ 3 vb C@ + 9 3 vb C! 3 vb C@ + ; c115",
    ": c116 0 3 0 do i vb C@ + i 1 + i vb C! loop ; c116",
    ": c117 0 3 0 do i 1 + i vb C! i vb C@ + loop ; c117",
    ": c118 0 va 1 va - ; c118",
    ": c119 0 1 2 3 4 0 do i va ! loop 0 va @ 3 va @ ; c119",
    ": c120 0 4 0 do i va @ dup + i va ! loop 3 va @ ; c120",
    // Stack words right after a fetch.
    ": c16 5 vv @ swap - ; c16",
    ": c17 5 6 vv @ rot ; c17",
    ": c18 vv @ over ; 4 c18",
    ": c19 1 2 vv @ 2 pick ; c19",
    ": c19b 1 2 vv @ 3 roll ; c19b",
    ": c58 1 2 3 vv @ rot rot + + + ; c58",
    ": c59 1 2 vv @ 4 dswap tuck ; c59",
    ": c68 0 3 0 do dup 1 + swap drop loop ; c68",
    ": c94 1 2 3 0 do swap over + loop ; c94",
    // The second stack, locals, strings, execute.
    ": c20 0 4 0 do i >r r> + loop ; c20",
    ": c21 vv @ >r 5 r> + ; c21",
    ": c90 0 3 0 do i + dup >r drop r> loop ; c90",
    ": c91 0 3 0 do i >r + r> + loop ; c91",
    ": c22 2loc 4 !0 0 begin @0 + @0 !1 loop0 @1 + ; c22",
    ": c96 4 1loc !0 0 begin @0 + dup 10 > if 100 + then loop0 ; c96",
    ": c97 3 1loc !0 vv @ begin dup + @0 2 = if 1 + then loop0 ; c97",
    ": c55 3 1loc !0 0 begin 1 + dup 2 = if exit then loop0 ; c55",
    ": c23 0 3 0 do \" ab\" $len + loop ; c23",
    ": c24 0 3 0 do i ' dup execute + + loop ; c24",
    ": c25 1 2 0 3 0 do i + ' rot execute loop ; c25",
    ": c25b 0 3 0 do 7 ' drop execute i + loop ; c25b",
    ": c93 1 3 0 do dup ' + execute loop ; c93",
    // Deep stacks: the overflow at the same point.
    ": c26 13 0 do i loop vv @ dup ; c26",
    ": c99 12 0 do i loop 0 3 0 do i + dup loop ; c99",
    ": c101 14 0 do i loop vv @ 1 + dup ; c101",
    ": c102 vv @ dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup ; c102",
    // Literals folded into a cached top, flags tested twice.
    ": c28 0 4 0 do 5 + loop 3 + ; c28",
    ": c29 vv @ 0 + 1 - ; c29",
    ": c109 vv @ -5 + 5 - 0 + 1 + ; c109",
    ": c110 vv @ 3 * 1 + vv @ 2 * + ; c110",
    ": c111 vv @ dup * 7 and 3 or ; c111",
    ": c112 vv @ 2 / 1 + 4 / ; c112",
    ": c30 vv @ dup not if 1 else 2 then swap not if 3 else 4 then ; c30",
    ": c31 vv @ dup if dup if 1 + then then ; c31",
    ": c32 0 vv ! vv @ not dup if 1 + then if 5 then 5 vv ! ; c32",
    ": c78 vv @ not not if 1 then vv @ not if 2 then ; c78",
    ": c79 vv @ dup not swap not and if 9 then ; c79",
    ": c80 vv @ 5 = if 1 then vv @ 5 = if 2 then ; c80",
    ": c81 vv @ 5 = dup if 1 + then if 3 then ; c81",
    ": c95 0 5 0 do i + dup 3 and not if 1 xor then loop ; c95",
    ": c114 vv @ vv @ = if 1 else 0 then ; c114",
    ": c57 vv @ 3 mod 1 + ; c57",
    // Leaving loops, and hex code that changes the registers.
    ": c33 0 6 0 do i 2 > when i + loop ; c33",
    ": c103 0 3 0 do i + i 1 = if exit then loop 77 ; c103",
    ": c104 0 5 0 do i 3 = when i + loop ; c104",
    ": c105 0 5 0 do i 3 = notwhen i + loop ; c105",
    ": c106 0 4 0 do i + dup 2 > when 100 + loop ; c106",
    ": c107 0 3 times 1 + dup endtimes + ; c107",
    ": c108 0 1 4 make i + endmake ; c108",
    ": c34 0 3 0 do i + [[ 31 DB ]] loop ; c34",
    ": c35 vv @ [[ 31 C0 ]] 1 + ; c35",
    ": c35b vv @ [[ 31 C0 ]] dup ; c35b",
    ": c35c 4 dup [[ 31 C0 ]] * ; c35c",
    ": c35d 0 3 0 do i [[ 31 D2 ]] i + loop ; c35d",
    ": c88 0 3 0 do i 3 0 do i + j + loop + loop ; c88",
    ": c49 0 3 0 do 3 0 do i j * + loop loop ; c49",
    ": c50 0 0 10 do i + -2 +loop ; c50",
    // begin loops: the jump back after a test fused with until or while,
    // whose EBX the body changed, kept or lost.
    ": b1 0 begin 1 + vv @ over < until ; b1",
    ": b2 0 begin 1 + dup vv @ > until ; b2",
    ": b3 0 begin dup + 1 + dup 100 U> until ; b3",
    ": b4 5 0 begin over + dup 50 > until ; b4",
    ": b5 0 begin 1 + dup 3 and not until ; b5",
    ": b6 0 begin 1 + dup vv @ = until 1 + ; b6",
    ": b7 1 begin dup + dup vv @ 10 * < while 1 + repeat ; b7",
    ": b8 0 begin 1 + dup 2 mod not until ; b8",
    ": b9 3 begin 1 - dup 0 = until 5 + ; b9",
    ": b10 0 begin 1 + dup 7 and 5 = until ; b10",
    ": b11 0 begin 1 + dup 1 and if 10 + then dup 30 > until ; b11",
    ": b12 0 0 begin swap 1 + swap over + dup 20 > until ; b12",
    ": b13 0 begin dup 5 < while 1 + dup vv ! repeat vv @ + 5 vv ! ; b13",
    ": b14 0 begin dup 5 < while 1 + 3 va @ drop repeat 3 va @ + ; b14",
    ": b15 0 begin 1 + dup 3 va ! 3 va @ 6 > until ; b15",
    ": b16 0 begin 1 + dup dup 15 and va ! dup 15 and va @ 6 > until ; b16",
    ": b17 2loc 5 !0 0 begin dup + 1 + dup !1 loop0 @1 + ; b17",
    ": b18 1loc 3 !0 1 begin dup + 1 + loop0 1 + ; b18",
    ": b19 1loc 3 !0 1 begin dup + @0 2 = if exit then loop0 ; b19",
    ": b20 0 begin 1 + dup 5 = if 100 + exit then again ; b20",
    ": b21 0 begin 1 + dup 5 > if exit then dup 1 and if 1 + then again ; b21",
    ": b22 7 begin dup while 1 - dup 3 = if 1 - then repeat ; b22",
    ": b23 7 begin dup 0 > while 1 - dup 3 = if 100 - then repeat ; b23",
    ": b24 0 begin 1 + dup 4 < while dup 2 = if 5 + then repeat ; b24",
    ": b25 0 3 0 do begin 1 + dup 3 and not until loop ; b25",
    ": b26 0 3 0 do i begin dup while 1 - swap 1 + swap repeat drop loop ; b26",
    ": b27 0 begin 3 0 do i + loop dup 20 > until ; b27",
    ": b28 0 begin 1 + dup 3 > if 5 + else 1 + then dup 20 > until ; b28",
    ": b29 0 begin dup h3 1 + nip dup 5 > until ; b29",
    ": b30 0 begin 1 + dup h4 3 > until ; b30",
    ": b31 0 begin 1 + dup ' dup execute drop 4 > until ; b31",
    ": b32 0 begin 1 + >r r dup r> drop 4 > until ; b32",
    ": b33 0 begin 1 + dup [[ 90 ]] 4 > until ; b33",
    ": b34 0 begin [[ 31 DB ]] 1 + dup 4 > until ; b34",
    ": b35 0 begin 1 + dup [[ 31 DB ]] 4 > until ; b35",
    ": b36 0 begin 1 + dup 4 > [[ 31 DB ]] until ; b36",
    ": b37 0 begin 1 + [[ 31 DB ]] dup 4 > until ; b37",
    ": b38 0 begin dup + 1 + [[ 31 DB ]] dup 40 > until ; b38",
    ": b39 0 5 0 do i + [[ 31 DB ]] loop ; b39",
    ": b40 0 5 0 do i + i 2 = if [[ 31 DB ]] then loop ; b40",
    // Loops whose bodies change the depth on every pass.
    ": u1 0 5 0 do dup 1 + loop ; u1",
    ": u2 1 2 3 4 5 4 0 do + loop ; u2",
    ": u3 1 2 3 4 5 4 0 do + dup vv ! loop vv @ ; u3 5 vv !",
    ": u4 3 begin dup while 1 - dup repeat ; u4",
    ": u5 1 2 3 4 5 begin + dup 10 > until ; u5",
    ": u6 0 begin dup 1 + dup 4 > until ; u6",
    ": u7 1 2 3 4 begin swap over + swap 1 - dup not until ; u7",
    ": u8 9 8 7 6 5 3 0 do drop i + loop ; u8",
    ": u9 0 4 0 do i i va +! loop 0 va @ 1 va @ 3 va @ ; u9",
    ": u10 4 0 do 1 i va +! i va @ loop ; u10",
    ": u11 4 0 do i dup va ! i va @ i 1 + va @ + loop ; u11",
    ": u12 0 4 0 do i va @ i 3 and va @ + + loop ; u12",
    ": u13 3 0 do i 2 * va @ dup i va ! loop ; u13",
    ": u14 0 4 0 do i vb C@ + i 7 + vb C@ + loop ; u14",
    // The overflow trap after the top kept in EAX or the sum in EBX.
    ": o1 2147483647 vv ! vv @ 1 + 5 vv ! ; o1 5 vv !",
    ": o2 0x80000000 vv ! vv @ 1 - 5 vv ! ; o2 5 vv !",
    ": o3 0 5 0 do 2147483647 + loop ; o3",
    ": o4 vv @ 3 * 2147483647 + ; o4",
    ": o5 0 4 0 do i va @ 2147483647 + loop ; 2147483647 1 va ! o5 5 1 va !",
    ": o6 0 4 0 do 0x40000000 + dup + loop ; o6",
    ": o7 vv @ dup * dup * dup * 2147483647 + ; o7",
    ": o8 0 3 0 do i 1 + 1073741824 * + loop ; o8",
    ": o9 vv @ 2147483647 vv ! vv @ + 5 vv ! ; o9 5 vv !",
    ": o10 2147483647 vv ! 1 vv +! vv @ ; o10 5 vv !",
    ": o11 2147483647 0 3 0 do dup vv ! 1 vv +! loop ; o11 5 vv !",
    ": o12 vv @ 2147483647 + 1 + ; o12",
    ": o13 -1 0x80000000 - ; o13",
    ": o14 0 3 0 do i 0x7FFFFFFF xor + loop ; o14",
    // Threads that yield inside loops whose sums and elements the tier
    // keeps in registers.
    ": tw 3 0 do dup i + . Yield dup 1 + vv @ + drop loop drop ; : tt 10 1 NewThread tw drop drop 20 1 NewThread tw drop drop 30 tw Yield Yield ; tt",
    ": tx 0 4 0 do i va @ + Yield i + loop . ; : ty 0 NewThread tx drop 0 NewThread tx drop 0 4 0 do i + Yield h4 loop . Yield Yield ; ty",
    ": tz 0 3 0 do vv @ + dup vv ! Yield loop . ; : tq 0 NewThread tz drop 0 NewThread tz drop tz Yield Yield vv @ . 5 vv ! ; tq",
    // Threads switched inside loops and between the checks that the tier
    // makes in line from the running thread's copies, and their errors.
    ": ta 1 2 3 Yield rot tuck . . . . >r Yield r> . ; : tb 0 NewThread ta drop Yield 7 8 9 rot . . . Yield ; tb",
    ": tc 3 0 do i Yield i j drop drop loop 5 0 do i 1 + loop .S ; : td 0 NewThread tc drop Yield Yield Yield Yield 1 2 ; td",
    ": te Yield 1 2 rot ; : tf 0 NewThread te drop Yield 5 Yield ; tf",
    ": tg Yield 13 0 do i loop ddup ; : th 0 NewThread tg drop Yield Yield ; th",
    ": ti Yield 3 >r 4 >r r> r> + 10 mod . ' dup execute . . ; : tj 0 NewThread ti drop 1 2 3 Yield Yield ; tj",
    ": tk 9 Yield 0 3 0 do i + Yield loop + . ; : tl 0 NewThread tk drop 0 NewThread tk drop 100 tk Yield Yield . ; tl",
    ": tm 12 0 do i loop Yield 0 2 0 do i j + tuck loop ; : tn 0 NewThread tm drop Yield Yield ; tn",
    ": to Yield 14 0 do i loop i ; : tp 5 0 do 0 NewThread to drop Yield Yield loop ; tp",
    ": tr2 Yield r> ; : ts 0 NewThread tr2 drop Yield Yield ; ts",
    ": tt2 1 2 Yield -rot dswap ; : tu 0 NewThread tt2 drop Yield Yield 1 2 3 4 dswap ; tu",
    // A dynamic array's block moved by dust between its accesses.
    ": d1 0 4 0 do i i 7 and dq ! h4 i 7 and dq @ + loop ; d1",
    ": d2 0 4 0 do 3 dq @ + h4 3 dq @ + 3 dq ! loop ; 9 3 dq ! d2",
    // execute of words that change the stack.
    ": e1 0 3 0 do i + ' h4 execute i + loop ; e1",
    ": e2 0 3 0 do 1 2 ' hb execute + + loop ; e2",
    ": e3 0 3 0 do i ' hu execute + loop 1 + ; e3",
    ": e4 0 4 0 do i dup 1 and if ' dup else ' negate then execute + + loop ; e4",
    ": e5 5 ' drop execute ; e5",
    ": e6 vv @ ' dup execute + ; e6",
    // The second stack around cached values.
    ": r1 0 3 0 do i >r r + r> + loop ; r1",
    ": r2 0 3 0 do i >r 3 0 do r + loop r> drop loop ; r2",
    ": r3 vv @ >r 1 r> >r r> + ; r3",
    ": r4 0 3 0 do >r i r> + loop ; r4",
    ": r5 0 3 0 do i + >r r> dup >r r> + loop ; r5",
    // Locals.
    ": l1 2loc 0 !1 3 !0 begin @1 @0 + !1 loop0 @1 ; l1",
    ": l2 2loc 4 !0 0 begin @0 + dup !1 @1 + loop0 ; l2",
    ": l3 2loc 0 !1 0 4 0 do i + dup +!1 loop @1 + ; l3",
    ": l4 1loc 0 5 0 do i !0 @0 + @0 + loop ; l4",
    ": l5 2loc 5 !0 vv @ begin dup + dup !1 loop0 @1 ; l5",
    // Hex code that changes the registers the tier caches.
    ": x1 5 vv @ [[ 8B 06 ]] 1 + ; x1",
    ": x2 0 3 0 do i + [[ 83 C3 01 ]] loop ; x2",
    ": x3 vv @ [[ 40 ]] 1 + ; x3",
    ": x4 vv @ [[ 89 06 ]] dup ; x4",
    ": x5 0 4 0 do i [[ 42 ]] + loop ; x5",
    ": x7 vv @ dup [[ 31 C0 ]] + ; x7",
    ": x8 3 va [[ 31 C0 ]] @ ; x8",
    ": x9 0 4 0 do [[ 90 ]] i + loop ; x9",
    // String literals.
    ": s1 0 3 0 do \" xy\" $len + \" abc\" $len swap - loop ; s1",
    ": s2 vv @ \" hello\" $len + ; s2",
    // pick, roll and -roll after a fetch.
    ": k1 1 2 vv @ 3 pick 2 pick + + ; k1",
    ": k2 1 2 3 vv @ 4 roll ; k2",
    ": k3 1 2 3 vv @ 2 -roll ; k3",
    ": k4 1 2 vv @ 3 pick ; k4",
    ": k5 vv @ 0 pick ; k5",
    ": k6 0 3 0 do i 1 pick + nip loop ; k6",
    ": k7 1 2 3 0 3 0 do i 2 pick + + loop ; k7",
    // when, notwhen and exit inside (nested) loops.
    ": w1 0 5 0 do i 1 and when i + dup 3 > if exit then loop 99 ; w1",
    ": w2 0 5 0 do i 1 and notwhen vv @ + loop ; w2",
    ": w3 0 4 0 do 0 3 0 do i j = when i + loop + loop ; w3",
    ": w4 0 4 0 do i 2 = if 100 + exit then i + loop ; w4",
    ": w5 0 3 0 do 3 0 do i j + 3 = if exit then i + loop loop ; w5",
    // Nested loops.
    ": n1 0 3 0 do 0 3 0 do i j * + loop + loop ; n1",
    ": n2 0 3 0 do i 2 0 do i j + + loop + loop ; n2",
    ": n3 0 2 0 do 2 0 do 2 0 do i j k + + + loop loop loop ; n3",
    ": n4 0 3 0 do h3 3 0 do h3 i j + + loop loop ; n4",
    // Flags tested twice, and in EAX.
    ": f1 vv @ dup 5 = if 1 + then dup 6 = if 1 + then ; f1",
    ": f2 vv @ 5 = not if 1 else 2 then ; f2",
    ": f3 vv @ dup 4 > swap 6 < and if 1 else 2 then ; f3",
    ": f4 vv @ not dup not if 3 then if 4 then ; f4",
    ": f5 0 4 0 do i not if 10 + then i 1 and not if 1 + then loop ; f5",
    ": f6 vv @ dup dup 5 = if drop 1 then if 2 then ; f6",
    ": f7 vv @ 5 <> if 1 then vv @ 5 <> not if 2 then ; f7",
    ": f8 0 5 0 do i 2 and if i + else i - then loop ; f8",
    ": f9 vv @ dup 1 and if 3 * then dup 1 and if 1 + then ; f9",
};

// The break key stops begin loops whose cells the tier keeps in EAX and
// EBX, and loops that test a flag held in EAX; the session goes on.
TEST(OptimiserSeamsBreak, TheBreakKeyStopsLoopsWithCachedCells) {
    const char* loops[] = {
        ": w 1 begin dup + 1 or dup 0 = until ; w",
        ": w 5 begin dup 3 and if 1 + else 1 - then again ; w",
        ": w 0 begin vv @ + 3 va @ drop vv @ 0 < until ; w",
        ": w 0 begin dup 0 >= while 1 + 1 and repeat ; w",
        ": w 2loc 0 !0 0 begin dup + 1 + loop0 ; w",
    };
    for (const char* loop : loops) {
        ProgramRun run = run_session(std::string(helpers) + "0 ?safe !\n" + loop + "\n: t 2 3 + . ; t\n", {"-O"}, 300);
        EXPECT_TRUE(run.break_sent) << loop;
        EXPECT_NE(run.output.find("Ctrl-Break"), std::string::npos) << loop << "\n" << run.output;
        EXPECT_NE(run.output.find("t 5"), std::string::npos) << loop << "\n" << run.output;
    }
}

// Stores into the cells of the parameter stack through computed addresses
// (@0@ is the first cell of thread 0's empty stack, @1@ the second,
// @0+1@ and @0-1@ a byte above and below the first) while the tier keeps
// them in EBX: by !, C!, W!, +!, -!, *!, (!) and fill, inside do and
// begin loops and under a local frame.
// The programs with each name replaced by its address.
template <size_t P, size_t N>
std::vector<std::string> with_addresses(const char* const (&programs)[P],
                                        const std::pair<const char*, uint32_t> (&names)[N]) {
    std::vector<std::string> out;
    for (std::string program : programs) {
        for (const auto& [name, address] : names)
            for (size_t at; (at = program.find(name)) != std::string::npos;)
                program.replace(at, std::strlen(name), std::to_string(address));
        out.push_back(program);
    }
    return out;
}

TEST(OptimiserSeamsStores, StoresIntoStackCellsReadTheSame) {
    const uint32_t first = kalvo::platform::stack_arena_base + kalvo::platform::arena_page +
                           kalvo::param_stack_size - 4;
    const std::pair<const char*, uint32_t> names[] = {
        {"@0@", first}, {"@1@", first - 4}, {"@0+1@", first + 1}, {"@0-1@", first - 1}};
    const char* const stores[] = {
        ": q1 0 3 0 do i + 7 @0@ ! loop ; q1",
        ": q2 0 3 0 do i + 7 @0@ C! loop ; q2",
        ": q3 0 3 0 do i + 70000 @0@ W! i + loop ; q3",
        ": q4 0 3 0 do i + 5 @0@ +! i + loop ; q4",
        ": q5 0 3 0 do i + 5 @0@ -! i + loop ; q5",
        ": q6 0 3 0 do i 1 + + 3 @0@ *! i + loop ; q6",
        ": q7 0 0 3 0 do swap i + swap 99 @0@ ! i + loop ; q7",
        ": q8 0 0 3 0 do i + 99 @0@ ! loop ; q8",
        ": q9 0 0 3 0 do i + 99 @1@ ! loop ; q9",
        ": q10 0 0 3 0 do swap i + swap 99 @1@ ! loop ; q10",
        ": q11 0 3 0 do i + @0@ 4 0 fill loop ; q11",
        ": q12 0 3 0 do i + 9 @0@ (!) i + loop ; q12",
        ": q13 0 begin 1 + 50 @0@ ! dup 60 < until ; q13",
        ": q14 0 begin 1 + dup 40 > if 0 @0@ ! then dup 10 > until ; q14",
        ": q15 1 2 3 0 do i + @1@ @ + loop ; q15",
        ": q16 0 3 0 do i + @0@ @ + loop ; q16",
        ": q17 0 3 0 do i + @0@ dup @ 1 + swap ! loop ; q17",
        ": q18 0 3 0 do @0@ @ 1 + @0@ ! i + loop ; q18",
        ": q19 0 3 0 do i + @1@ ! 0 loop ; q19",
        ": q20 5 @0@ ! 1 + ; 0 q20",
        ": q21 0 1loc !0 0 3 0 do i + 7 @0@ ! loop ; q21",
        ": q22 0 3 0 do i + @0@ dup @ swap ! i + loop ; q22",
        ": q23 0 3 0 do i + 1 @0@ 3 + C! loop ; q23",
        ": q24 0 3 0 do i + 1 @0+1@ W! loop ; q24",
        ": q25 0 0 3 0 do i + 1 @0-1@ ! loop ; q25",
    };
    std::vector<std::string> programs = with_addresses(stores, names);
    for (const char* setting : settings) expect_same_with_the_tier(programs, setting);
}

// The compiler of whole definitions: the top cells kept in EAX and EBX
// where control meets (loop heads, branch targets), EDX taken inside do
// loops, cells stored where fetches and stores may reach them, loops
// compiled twice behind one room check (a deep stack fails it), the
// divisions by literals.
TEST(OptimiserSeamsWholeDefinitions, ProgramsPrintTheSameWithAndWithoutTheTier) {
    const uint32_t first = kalvo::platform::stack_arena_base + kalvo::platform::arena_page +
                           kalvo::param_stack_size - 4;
    const char* const cases[] = {
        ": w1 0 swap begin dup 1 <> while dup 1 and if 3 * 1 + else 2 / then swap 1 + swap repeat drop ; 27 w1",
        ": w2 1 2 begin over over + rot drop dup 100 > until + ; w2",
        ": w3 0 10 0 do i 3 mod if i + else i 2 * - then loop ; w3",
        ": w4 5 begin dup while 1 - dup 2 = if drop 0 then repeat 7 + ; w4",
        ": w5 0 4 0 do 3 0 do i j * + loop loop ; w5",
        ": w6 0 5 0 do i 2 < if i + else i - then loop 1 + ; w6",
        ": w7 0 begin 1 + dup 3 > if 10 + exit then again ; w7",
        ": w8 0 8 0 do i + 2 +loop ; w8",
        ": w9 0 0 8 do i + -2 +loop ; w9",
        ": w10 0 20 -20 do i 3 / + i 7 / + i -4 / + i 8 / + i -1 / + i 1 / + loop ; w10",
        ": w11 0 10 0 do i 5 < + i 3 = - i 7 U> + i 2 >= 1 and + loop ; w11",
        ": w12 0 5 0 do 1 2 3 rot + swap - + i tuck + + loop ; w12",
        ": w13 0 3 0 do i + @0@ @ + loop ; w13",
        ": w14 0 begin 1 + dup @0@ @ + 100 > until ; w14",
        ": w15 0 begin 1 + dup 5 = if 30 @0@ ! then dup 20 > until ; w15",
        ": w15b @0@ vv ! 0 begin 1 + dup 5 = if 30 vv @ ! then dup 20 > until 5 vv ! ; w15b",
        ": w16 @0@ vv ! 0 begin 1 + dup 5 = if 1 vv @ 1 + C! then dup 300 > until 5 vv ! ; w16",
        ": w17 7 0 begin 1 + dup 3 = if 40 @1@ ! then dup 9 > until + ; w17",
        ": w17b @0@ vv ! 0 5 0 do i + dup 3 = if 50 vv @ ! then loop 5 vv ! ; w17b",
        ": w18 0 3 0 do 1 2 3 4 + + + + loop ; w18",
        ": w19 0 4 0 do 1 2 3 + + i + + i - i 3 * + loop ; w19",
        ": deep 12 0 do i loop ; : w20 deep 0 3 0 do i i + + loop ; w20",
        ": w21 deep drop 0 3 0 do i i ddup + + + + loop ; w21",
        ": w22 deep drop drop 0 3 0 do i dup 1 < if j + then + loop ; 5 0 do w22 loop",
        ": w23 0 5 0 do i 2 mod if i hu + else 1 hs drop then loop ; w23",
        ": w24 0 10 0 do i + dup 10 > if exit then loop ; w24",
        ": w25 vv @ 3 0 do dup * 7 mod loop ; w25",
        ": w26 0 3 0 do i begin dup 10 < while 3 + repeat + loop ; w26",
        ": w27 1 1 begin swap over + dup 1000 > until + ; w27",
        ": w28 0 begin dup 8 < while dup dup va ! 1 + repeat 0 swap 0 do i va @ + loop ; w28",
        ": w29 5 0 do i loop + + + + ; w29",
        ": w30 5 0 do i 2 < if i then loop ; w30",
        ": w31 0 3 0 do 2 0 do 0 begin 1 + dup j > until i + + loop loop ; w31",
        ": w32 0 5 0 do vv @ + i vv ! loop 5 vv ! ; w32",
        ": w33 0 10 0 do i 100 * 7 / + i + loop ; w33",
        ": w34 0 vb 64 1 fill 0 4 1 do i dup 2 * begin dup 64 < while 0 over vb C! over + repeat ddrop loop "
        "0 64 0 do i vb C@ + loop ; w34",
        ": w35 3 begin ddup dup * >= while ddup mod 0 = if ddrop 0 exit then 2 + repeat ddrop -1 ; 91 w35 97 w35",
        ": w36 0 5 0 do i dup 2 and if dup + else 1 + then + loop ; w36",
        ": w37 1 2 3 20 0 do rot 1 + -rot swap loop + + ; w37",
        ": w38 0 3 0 do i 0 = if 5 else i 10 * then + loop ; w38",
        ": w39 0 3 0 do vv @ i + va ! 0 va @ + loop ; w39",
        ": w40 0 4 0 do i 2 = if leave-no then i + loop ; w40",
        ": w41 0 3 begin 1 - 7 over mod rot + swap dup -2 = until drop ; w41",
        ": w42 0 5 begin 1 - -8 over dup 0 = if 1 + then mod rot + swap dup -3 = until drop ; w42",
        ": w43 -2147483648 -1 mod 1 + ; w43",
        ": w44 -2147483648 vv @ 6 - mod 1 + ; w44",
        ": w45 1 2 3 4 5 6 7 8 9 10 11 12 13 ddup ; w45",
        ": w46 drop drop ddup + ; 1 w46",
        ": w47 ddup 2 mod ; w47",
        ": w48 vv @ dup 1 + 7 vv @ 6 - negate mod + + ; w48",
        ": w49 vv @ 7 vv @ 6 - negate mod + ; w49",
        ": w50 vv @ 1 + 3 vb C! 7 vv @ 5 - mod ; w50",
        // Ordinary words whose cells are registers but the stack beneath the
        // definition's start holds too few: their check of the cells fails.
        ": w51 swap swap ddup ddrop ddrop ; w51",
        ": w52 drop drop 5 5 tuck ddrop drop ; w52",
        ": w53 drop 1 2 3 rot ddrop drop ; w53",
        ": w54 drop 7 8 ddup ddrop ddrop ; w54",
        ": w55 drop 1 2 3 -rot ddrop drop ; w55",
        ": w61 drop 7 3 mod 1 + ; w61",
        ": w62 drop 7 vv @ 2 - mod 1 + ; w62",
        // A cell held twice in one register (dup), one of its places stored
        // into through a computed address among the stacks.
        ": w56 vv @ dup 99 @0@ vv @ 5 - + ! ; w56",
        ": w57 vv @ dup 99 @1@ vv @ 5 - + ! ; w57",
        ": w58 vv @ dup 7 @0@ vv @ 5 - + +! ; w58",
        ": w59 vv @ dup 1 @0@ vv @ 5 - + C! ; w59",
        ": w60 vv @ dup 99 @0@ vv @ 5 - + ! + ; w60",
        // Fetches through computed addresses of cells pushed here and not
        // yet stored: their values written before the fetch reads them.
        ": w63 11 22 @0@ vv @ 5 - + @ + + ; w63",
        ": w64 vv @ 5 - 11 22 rot @0@ + @ + + ; w64",
        ": w65 vv @ 5 - 11 22 rot @1@ + C@ + + ; w65",
        ": w66 0 7 4 0 do i vv @ 5 - * @1@ + @ + loop + ; w66",
        ": w67 0 3 0 do 7 i 100 * vv @ 5 - * @1@ + @ + + loop ; w67",
        ": w68 0 3 0 do 7 i vv @ 5 - * @1@ + @ + loop + + + ; w68",
        ": w69 5 vv vv @ 5 - @1@ + @ - ; w69",
        ": w96 0 2 0 do 3 0 do j i @1@ vv @ 5 - + @ 3 * + + + loop loop ; w96",
        // An if whose two parts change the depth alike: one layout at its
        // jump, another where the parts meet.
        ": w70 0 10 0 do i 7 and i 3 and ddup > if + else - then + loop ; w70",
        ": w71 5 vv @ 5 = if 1 2 else 3 4 then + + ; w71",
        ": w72 0 6 0 do i dup 2 mod if 3 else dup 1 and if 5 else 7 then then * + loop ; w72",
        ": w73 vv @ 5 = if drop drop 1 else ddrop 2 then ; 8 9 w73",
        ": w74 if + else drop then ; 1 2 3 w74 4 5 0 w74",
        ": w75 0 4 0 do i i 1 + vv @ i + 6 > if swap drop else drop then + loop ; w75",
        ": w76 vv @ 4 > if 1 2 3 else 4 5 6 then rot - + ; w76",
        ": w77 0 8 0 do i 3 and if i else i 1 + dup * then + loop ; w77",
        // Else parts that make no code (their jump over them taken back),
        // one after a store whose path out of the way comes back to its end.
        ": w81 0 6 0 do i i 3 mod ddup > if + + else ddrop then loop ; w81",
        ": w82 0 4 0 do i dup 1 and if dup i va ! else then + loop 1 va @ 3 va @ + + ; w82",
        ": w83 vv @ 1 vv @ 4 > if swap else then - ; w83",
        // r r execute made at once: an empty second stack, room for one
        // push of the two, a callee that fails, room for both.
        ": w84 r r execute 1 + ; 5 w84",
        "variable vx ' drop vx ! : w85 vx @ >r 5 r r execute 1 + r> drop ; w85",
        ": w86b drop vv @ 5 - 7 swap / ; variable vy ' w86b vy ! : w86 vy @ >r r r execute 1 + r> drop ; w86",
        ": w87 vx @ >r 1 2 3 4 5 6 7 8 9 10 11 12 13 14 r r execute 1 + r> drop ; w87",
        ": w88 vx @ >r 1 2 3 4 5 6 7 8 9 10 11 12 13 r r execute 1 + r> drop ; w88",
        ": w89 vx @ >r 1 2 3 4 5 6 7 8 9 10 11 12 r r execute r r execute + r> drop ; w89",
        // An exit outside loops returns at once; the definition's last call
        // stays a call, so a report from it names the definition.
        ": w93b vv @ 5 - 7 swap / ; : w93 dup 0 = if exit then drop w93b ; 0 w93 1 w93",
        ": w94 begin dup 3 > if exit then 1 + again ; 0 w94",
        ": w95 0 4 0 do i 2 = if i + exit then i + loop ; w95 0 3 0 do w95 + loop",
        // Multiplications by 2, 3, 5 and 9 as lea, a literal added next
        // folded in.
        ": w90 vv @ 3 * vv @ 5 * vv @ 9 * vv @ 2 * + + + ; w90",
        ": w91 vv @ 3 * 1 + vv @ negate 5 * -7 + vv @ 9 * 2147483647 + vv @ 2 * 4 - ; w91",
        ": w92 0 6 0 do i 9 * 3 + + i 5 * + loop 1 va @ 3 * 1 + ; w92",
        // A literal added to or taken from a register that keeps its value.
        ": w78 0 5 1 do i 1 - i 3 - * + i -2147483648 - xor loop ; w78",
        ": w79 vv @ dup 3 - swap 7 - * ; w79",
        ": w80 vv @ dup -2147483648 - over 1 + + + ; w80",
    };
    // The addresses of the stack's first cell and of the one above it.
    const std::pair<const char*, uint32_t> names[] = {{"@0@", first}, {"@1@", first - 4}};
    std::vector<std::string> programs = with_addresses(cases, names);
    for (const char* setting : settings) expect_same_with_the_tier(programs, setting);
}

// A full stack (15 cells) and then a cell array's or a byte array's
// element: the default code's child pushes the block's address onto the
// full stack and faults there (error 98 in the child, "Calls: va t
// interpret"); the tier makes the element in EAX without that push, so
// the definition runs on and the overflow is reported by the interpreter
// after it returns, with 16 cells on the stack ("Calls: interpret").
// docs/optimiser.md lists this as a deviation of the tier; enable this
// once the tier checks the room where it leaves the child's push out.
TEST(OptimiserSeamsStores, DISABLED_AnElementOfAFullStackOverflowsWhereTheDefaultCodeDoes) {
    expect_same_with_the_tier({": t 15 0 do i loop 0 va @ ; t", ": t2 14 0 do i loop 3 dup va @ ; t2",
                               ": t3 15 0 do i loop 3 vb C@ ; t3"},
                              settings[0]);
}

// Pushes past the stack's last cell whose cells are consumed before
// anything stores them: the default code faults on the guard page ("Stack
// -> overflow", "Calls: interpret"); the compiler of whole definitions
// keeps the cells in registers, makes no push, and the definition returns
// with the stack it found. docs/optimiser.md lists this among the tier's
// deviations (with ?safe off the compiled code does not check the room).
TEST(OptimiserSeamsWholeDefinitions, DISABLED_PushesPastTheStacksEndFaultWhereTheDefaultCodeDoes) {
    expect_same_with_the_tier({": t1 5 6 7 rot ddrop drop ; : t1b 0 1 2 3 4 5 6 7 8 9 10 11 12 13 t1 ; t1b",
                               ": t2 1 2 3 + + drop ; : t2b 0 1 2 3 4 5 6 7 8 9 10 11 12 13 t2 ; t2b"},
                              settings[0]);
}

class OptimiserSeams : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserSeams, HandWrittenCasesPrintTheSameWithAndWithoutTheTier) {
    expect_same_with_the_tier({std::begin(seam_cases), std::end(seam_cases)}, settings[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Settings, OptimiserSeams, ::testing::Range(0, int(std::size(settings))));

// Writes random programs aimed at the seams: values fetched, stored and
// folded next to control merges, calls, the second stack, locals and
// execute. It follows the stack's depth, so that no program reads below
// its own cells or comes near the stack's limit, and every loop ends.
class SeamWriter {
public:
    explicit SeamWriter(uint32_t seed) : rng(seed) {}

    std::string next(int number) {
        text.clear();
        depth = 0;
        loops = 0;
        locals = chance(25);
        counting = false;
        std::string name = "g" + std::to_string(number);
        if (locals) emit("2loc 3 !0 7 !1");
        int start = pick(0, 2);
        for (int n = 0; n < start; ++n) produce();
        block(pick(3, 8), 0, 2);
        // Now and then a begin loop left by exit only, as the last code.
        if (chance(15)) {
            emit(std::to_string(pick(1, 4)) + " begin");
            ++depth;
            balanced(pick(1, 3), depth, 0);
            emit("1 - dup not if drop exit then again");
            --depth;
        }
        // On lines that the line editor keeps whole.
        std::string lines = ": " + name;
        size_t line_start = 0, at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            // A tick and its word, a string literal, stay on one line.
            if (text.compare(at, 2, "' ") == 0 || text.compare(at, 2, "\" ") == 0) end = text.find(' ', end + 1);
            if (lines.size() - line_start > 70) {
                lines += "\n";
                line_start = lines.size();
            } else {
                lines += " ";
            }
            lines += text.substr(at, end - at);
            at = end + 1;
        }
        return lines + "\n; " + name;
    }

private:
    std::mt19937 rng;
    std::string text;
    int depth = 0;     // cells on the stack here
    int loops = 0;     // do loops around this point
    bool locals = false;
    bool counting = false;  // inside a loop0 on local 0

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <size_t n>
    const char* one_of(const char* const (&list)[n]) {
        return list[size_t(pick(0, int(n) - 1))];
    }
    void emit(const std::string& code, int takes = 0, int leaves = 0) {
        text += code + " ";
        depth += leaves - takes;
    }

    // A cell pushed: fetched, an element, an index, a local, a literal.
    void produce() {
        static const char* const plain[] = {"vv @", "vv @", "5", "-1", "2147483647", "0x80000000", "3 va @",
                                            "7 vb C@", "\" abc\" $len", "' vv execute @", "0"};
        static const char* const in_loop[] = {"i", "i", "i 15 and va @", "i 63 and vb C@", "i 1 +", "i 3 *"};
        if (loops >= 2 && chance(15)) emit(chance(50) ? "j" : "i j +", 0, 1);
        else if (loops > 0 && chance(45)) emit(one_of(in_loop), 0, 1);
        else if (locals && chance(20)) emit("@1", 0, 1);
        else emit(one_of(plain), 0, 1);
    }

    // One step on the cells above `floor`.
    void operation(int floor) {
        static const char* const unary[] = {
            "1 +", "3 -", "7 and", "1 or", "5 xor", "not", "negate", "dup +", "3 *", "2 /", "0 +", "dup *",
            "hu", "dup vv !", "dup vv +! vv @ xor", "dup dup 15 and va !", "dup 15 and va @ xor",
            "dup 7 vb C! 7 vb C@ +", ">r r> 1 +", ">r 3 r> -", "dup >r drop r>", "dup not if 1 + then",
            "dup 0 = if 7 else 9 then +", "dup not dup if drop 1 else drop 2 then +", "dup 3 > if 1 + else 2 - then",
            "dup 5 = dup if drop 1 then +", "' negate execute", "1 hs drop", "h3 1 +", "h4 1 xor",
            "vv @ swap vv ! vv @ +", "dup 3 and case 0 of 1 + endof 1 of 2 xor endof 3 + endcase",
            "dup 1 and if dup if 1 + then then", "dup vv ! vv @ not if 4 + then",
        };
        static const char* const binary[] = {"+", "-", "xor", "and", "or", "max", "min", "swap -", "' + execute",
                                             "over over = if drop else nip then", "swap over - +", "tuck + xor",
                                             "over over < if swap then drop", "hb +"};
        static const char* const pair[] = {"swap", "hs", "over drop", "' swap execute", ">r 1 + r>",
                                           "swap 1 + swap", "over over + drop"};
        static const char* const triple[] = {"rot", "-rot", "rot rot rot", "3 pick drop"};
        int room = depth - floor;
        int kind = pick(0, 9);
        if (room < 1 || (kind == 0 && depth < 9)) produce();
        else if (kind <= 3) emit(one_of(unary), 1, 1);
        else if (kind == 4 && room >= 2) emit(one_of(binary), 2, 1);
        else if (kind == 5 && room >= 2) emit(one_of(pair), 2, 2);
        else if (kind == 6 && room >= 3) emit(one_of(triple), 3, 3);
        else if (kind == 7 && depth < 9) emit(chance(50) ? "dup" : "dup 1 +", 1, 2);
        else if (kind == 8 && locals) emit(chance(50) ? "dup !1" : "dup +!1 @1 +", 1, 1);
        else if (kind == 9) emit("drop", 1, 0);
        else emit(one_of(unary), 1, 1);
    }

    void balanced(int count, int floor, int nesting) {
        int entry = depth;
        block(count, floor, nesting);
        while (depth > entry) emit("drop", 1, 0);
        while (depth < entry) produce();
    }

    // A flag for if: compared, fetched, an index's bit, a copy.
    void flag(int floor) {
        static const char* const with_copy[] = {"dup 0 <", "dup 1 and", "dup not", "dup 5 >", "dup"};
        if (depth - floor >= 1 && chance(50)) emit(one_of(with_copy), 0, 1);
        else if (depth - floor >= 2 && chance(30)) emit("over over <", 0, 1);
        else if (loops > 0 && chance(40)) emit("i 1 and", 0, 1);
        else emit(chance(50) ? "vv @ 1 and" : "vv @ not", 0, 1);
    }

    void block(int count, int floor, int nesting) {
        for (int n = 0; n < count; ++n) {
            int kind = nesting > 0 && depth < 8 ? pick(0, 12) : 0;
            if (kind <= 5) {
                operation(floor);
            } else if (kind <= 7) {
                flag(floor);
                emit("if", 1, 0);
                balanced(pick(1, 3), floor, nesting - 1);
                if (chance(50)) {
                    emit("else");
                    balanced(pick(1, 3), floor, nesting - 1);
                }
                emit("then");
            } else if (kind <= 9) {
                // A sum kept on the stack across a do loop, the body free
                // to change it; now and then left by when or exit.
                int count_to = pick(0, 4);
                emit("0 " + std::to_string(count_to) + " 0 do", 0, 1);
                ++loops;
                if (chance(15)) emit("i 2 = when");
                balanced(pick(1, 4), floor, nesting - 1);
                if (chance(10)) emit("i 2 = if exit then");
                --loops;
                emit("loop");
                if (depth - floor >= 2) emit(chance(50) ? "+" : "xor", 2, 1);
            } else if (kind == 10) {
                emit(std::to_string(pick(0, 3)) + " begin", 0, 1);
                balanced(pick(1, 3), depth, nesting - 1);
                emit("1 - dup 0 < until drop", 1, 0);
            } else if (kind == 11) {
                emit(std::to_string(pick(0, 3)) + " begin dup while", 0, 1);
                balanced(pick(1, 3), depth, nesting - 1);
                emit("1 - repeat drop", 1, 0);
            } else if (locals && !counting) {
                emit(std::to_string(pick(1, 3)) + " !0 begin");
                counting = true;
                balanced(pick(1, 3), floor, nesting - 1);
                counting = false;
                emit("loop0");
            } else {
                operation(floor);
            }
        }
    }
};

constexpr int random_shards = 4;
constexpr int programs_per_shard = 80;

// Each shard's programs under one of the settings.
class OptimiserSeamsRandom : public ::testing::TestWithParam<int> {};

TEST_P(OptimiserSeamsRandom, RandomProgramsPrintTheSameWithAndWithoutTheTier) {
    SeamWriter writer(0x5345414Du + uint32_t(GetParam()));
    std::vector<std::string> programs;
    for (int n = 0; n < programs_per_shard; ++n) programs.push_back(writer.next(GetParam() * programs_per_shard + n));
    expect_same_with_the_tier(programs, settings[GetParam() % int(std::size(settings))]);
}

INSTANTIATE_TEST_SUITE_P(Shards, OptimiserSeamsRandom, ::testing::Range(0, random_shards));

}  // namespace
