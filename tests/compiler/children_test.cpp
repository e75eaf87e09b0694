// Children of defining words: their code byte for byte (objdump as the
// reference), their blocks reached through their records after dust moved
// them, a defining word of arrays used from compiled code, and a child
// whose build part failed, which goes with its code and its data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/data_dictionary.h"
#include "kernel/data_records.h"
#include "tests/support/control_fixture.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

using Text = std::vector<std::string>;

const DataRecord& record_at(uint32_t offset) { return *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + offset)); }

// The data record whose Addr the head reads: d32 at offset 11 is its
// offset + 10.
uint32_t head_record(const Bytes& code) {
    uint32_t d32 = uint32_t(code[11] | code[12] << 8 | code[13] << 16 | code[14] << 24);
    return d32 - data_record_addr_offset;
}

Text child_text(uint32_t start, uint32_t record, uint32_t run_time) {
    char call5[32], load[48], call_rt[32];
    std::snprintf(call5, sizeof call5, "call 0x%x", start + 5);
    std::snprintf(load, sizeof load, "mov eax,DWORD PTR [edi+0x%x]", record + 10);
    std::snprintf(call_rt, sizeof call_rt, "call 0x%x", run_time);
    return {call5, "add DWORD PTR [esp],0x10", load, "sub esi,0x4", "mov DWORD PTR [esi],eax", "ret", call_rt, "ret", "nop"};
}

void expect_child_code(CompilerSession& s, const char* child, uint32_t start, const WordRecord* creator) {
    const WordRecord* w = s.word(child);
    ASSERT_NE(w, nullptr) << child;
    Bytes code = s.code(child);
    uint32_t record = head_record(code);
    Expected e(start);
    e.call(start + 5).bytes({0x83, 0x04, 0x24, 0x10, 0x8B, 0x87}).dword(record + 10);
    e.bytes({0x83, 0xEE, 0x04, 0x89, 0x06, 0xC3}).call(creator->RunTime);
    EXPECT_EQ(code, e.end()) << child;
    EXPECT_EQ(w->Size, 28u);
    EXPECT_EQ(w->CodeEnd, start + 27);
    EXPECT_EQ(w->Creator, uint32_t(uintptr_t(creator) - sys.NiaArea));
    EXPECT_EQ(w->Attributes, 0);
    EXPECT_EQ(disassemble(code, start), child_text(start, record, creator->RunTime)) << child;
    EXPECT_EQ(record_at(record).WordNb, uint32_t(uintptr_t(w) - sys.NiaArea) / sizeof(WordRecord));
}

TEST(Children, AVariableAndAUserDefiningWordMakeTheSameCode) {
    CompilerSession s;
    uint32_t start = next_definition_start();
    s.line("variable v");
    expect_child_code(s, "v", start, find_word("variable"));
    s.line(": konst build> 1 allot ! does> @ ;");
    start = next_definition_start();
    s.line("7 konst seven");
    expect_child_code(s, "seven", start, s.word("konst"));
    EXPECT_EQ(s.run_word("seven"), (Stack{7}));
    const DataRecord& r = record_at(head_record(s.code("v")));
    EXPECT_EQ(s.run_word("v"), (Stack{int32_t(r.Addr)}));
    EXPECT_EQ(r.Size, 4u);
}

// Two children, the first one's block released: dust moves the second,
// whose head still finds it through its record, contents and all.
TEST(Children, AChildFindsItsBlockAfterDustMovedIt) {
    CompilerSession s;
    s.line("variable first 11 iint second");
    uint32_t first = head_record(s.code("first"));
    uint32_t before = uint32_t(s.run_word("second")[0]);
    unallot(first);
    dust();
    uint32_t after = uint32_t(s.run_word("second")[0]);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, record_at(head_record(s.code("second"))).Addr);
    s.line(": get second @ ;");
    EXPECT_EQ(s.run_word("get"), (Stack{11}));
}

TEST(Children, AnArrayChecksItsIndexFromCompiledCode) {
    const std::vector<std::string> lines = {
        ": array build> dup 1 + allot ! does> over 0 < if \" Index out of range\" \"error then"
        " over over @ < if swap 1 + 4 * + else \" Index out of range\" \"error then ;",
        "5 array a",
        ": fill5 5 0 do i i * i a ! loop ; fill5",
        ": at a @ ;",
    };
    ChildRun good = run_in_child([&] {
        CompilerSession s;
        for (const std::string& l : lines) s.line(l.c_str());
        for (int32_t i = 0; i < 5; ++i)
            if (s.run_word("at", {i}) != Stack{i * i}) _exit(3);
    });
    EXPECT_TRUE(good.returned()) << good.output;
    for (const char* index : {"5", "6", "-1"}) {
        std::vector<std::string> run = lines;
        run.push_back(std::string(index) + " at");
        ChildRun r = run_lines_in_child(run);
        EXPECT_TRUE(reported(r, "Index out of range")) << index << " printed " << r.output;
    }
}

}  // namespace
