// Dynamic variables over a defining word made by hand (its build part
// allots one cell and ends as rt_does> ends it while a request is set): the
// stub, alloc over the stub, use, free back to the stub, and the errors of
// each state; dynamic, alloc and free themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/allot_words.h"
#include "data/data_dictionary.h"
#include "compiler/defining_words.h"
#include "data/dynamic_words.h"
#include "dictionary/dictionary.h"
#include "kernel/data_records.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "tests/support/compiler_session.h"
#include "tests/support/data_code.h"
#include "tests/support/error_child.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

using Code = std::vector<uint8_t>;

uint8_t rec_flags(uint32_t offset) { return data_record(offset).Flags; }
uint32_t rec_addr(uint32_t offset) { return data_record(offset).Addr; }

// Copies the bytes out, so a snapshot such as stub keeps its old contents when the code in place
// is later overwritten.
Code code_at(uint32_t address, uint32_t n) {
    auto* p = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    return Code(p, p + n);
}

// A booted system with the defining word "cell" and its dynamic child "x".
class Dynamic : public ::testing::Test {
public:
    void SetUp() override {
        boot({"-m2000"});
        // rt_does> while a request is set: clear it and EmitRedirect, return
        // to the build part's caller.
        Code does{0xC6, 0x05};
        append_dword(does, KALVO_SYSVAR_ADDR(AllocRequest));
        does.push_back(0);
        does.insert(does.end(), {0xC7, 0x05});
        append_dword(does, KALVO_SYSVAR_ADDR(EmitRedirect));
        append_dword(does, 0);
        // Adding 4 to ESP discards the return address into the build part, so RET goes straight to
        // whoever called the build part; the 0xC3 that ends the build part is not reached this
        // way.
        does.insert(does.end(), {0x83, 0xC4, 0x04, 0xC3});
        uint32_t fake_does = place_code(does);

        // The calls below are encoded relative to this address, so the build part must be the next
        // code placed. That is why the does code goes in before it and the run-time code after it.
        uint32_t build_at = next_code_address();
        Code build;
        append_call(build, build_at, find_word("rt_allot")->Code);
        build.insert(build.end(), {0x83, 0xC6, 0x04});  // drop the address
        append_call(build, build_at, fake_does);
        build.push_back(0xC3);
        place_code(build);
        uint32_t run_time = place_code({0xC3});  // the child pushes its address, that is all

        defining = create_header_named("cell");
        word_record(defining)->Code = build_at;
        word_record(defining)->RunTime = run_time;
        word_record(defining)->Attributes |= attr::defining;

        // As the defining-word path makes a child while dynamic is
        // pending: the child is the open definition until its stub ends it.
        child = create_header_named("x");
        // Code has to be taken before the stub is emitted, since the stub starts at the next free
        // code address, and DefWord must already name the child.
        WordRecord& x = *word_record(child);
        x.Code = next_code_address();
        x.Creator = defining;
        x.Attributes |= attr::smudge;
        sys.DefWord = child;
        emit_dynamic_stub(defining);
        // Kept as the reference for the later tests: alloc must leave its tail alone and free must
        // bring all of it back.
        stub = code_at(x.Code, dynamic_stub_size);
    }
    uint32_t x_code() const { return word_record(child)->Code; }
    // Both are offsets that word_record turns into records, not addresses.
    uint32_t defining = 0, child = 0;
    Code stub;
};

TEST_F(Dynamic, TheStubHasItsForm) {
    uint32_t c = x_code();
    EXPECT_EQ(sys.DynamicPending, 0);
    EXPECT_EQ(word_record(child)->Size, 36);
    // The first call only pushes c + 5, the address after itself. Adding 0x10 makes that c + 21,
    // the start of the tail, which begins with the second E8 of real use. Each displacement counts
    // from the end of its own instruction: c + 14, c + 26 and c + 31.
    Code expected{0xE8, 0, 0, 0, 0, 0x83, 0x04, 0x24, 0x10, 0xE8};
    append_dword(expected, find_word("rt_DynVarNotAll")->Code - (c + 14));
    // These four bytes directly after the call are data, the build part's offset from CodeBase;
    // the same value closes the stub at c + 31.
    append_dword(expected, word_record(defining)->Code - sys.CodeBase);
    expected.insert(expected.end(), {0x90, 0x90, 0x90, 0xE8});
    append_dword(expected, find_word("rt_isDynVarAlAll")->Code - (c + 26));
    expected.push_back(0xE9);
    append_dword(expected, word_record(defining)->RunTime - (c + 31));
    append_dword(expected, word_record(defining)->Code - sys.CodeBase);
    EXPECT_EQ(stub, expected);
    EXPECT_TRUE(is_dynamic_variable(child));
    EXPECT_FALSE(is_dynamic_variable(defining));
}

TEST_F(Dynamic, AllocUseFreeAndAllocAgain) {
    // Both values must be read before alloc runs: the new data record will appear at the present
    // end of the directory, and an unchanged code address shows that nothing was appended.
    uint32_t record = sys.DdirUsed, here = next_code_address();
    sys.AllocRequest = 0xFF;
    EXPECT_EQ(run_code(x_code(), {1, 42}), std::vector<int32_t>{1}) << "the build part took its count, nothing pushed";
    EXPECT_EQ(sys.AllocRequest, 0);
    EXPECT_EQ(sys.EmitRedirect, 0u);
    EXPECT_EQ(next_code_address(), here) << "the head went over the stub";
    EXPECT_EQ(rec_flags(record), data_flag::dynamic);
    // The head is 21 bytes: it loads the block's address from the data record through EDI, pushes
    // it on the data stack at ESI, and its RET pops the prepared c + 21, so control falls into the
    // tail. Reading the record at every use means a block moved by packing is still found.
    Code head{0xE8, 0, 0, 0, 0, 0x83, 0x04, 0x24, 0x10, 0x8B, 0x87};
    append_dword(head, record + 10);
    head.insert(head.end(), {0x83, 0xEE, 0x04, 0x89, 0x06, 0xC3});
    EXPECT_EQ(code_at(x_code(), child_head_size), head);
    EXPECT_EQ(code_at(x_code() + 21, 14), Code(stub.begin() + 21, stub.end())) << "the tail stays";
    EXPECT_TRUE(is_dynamic_variable(child));

    uint32_t address = rec_addr(record);
    EXPECT_EQ(run_code(x_code(), {5}), (std::vector<int32_t>{5, int32_t(address)}));

    // With the free request set, running the word pushes no address; the 5 below stays alone.
    sys.FreeRequest = 0xFF;
    EXPECT_EQ(run_code(x_code(), {5}), std::vector<int32_t>{5});
    EXPECT_EQ(sys.FreeRequest, 0);
    EXPECT_EQ(code_at(x_code(), dynamic_stub_size), stub);
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed) << "the newest block came back at once";

    // The second alloc takes 3 as its count and lands in the same record offset, so record is
    // still valid in the next line.
    sys.AllocRequest = 0xFF;
    EXPECT_EQ(run_code(x_code(), {3}), std::vector<int32_t>{});
    EXPECT_EQ(run_code(x_code(), {}), std::vector<int32_t>{int32_t(rec_addr(record))});
}

TEST(DynamicErrors, EachStateRefusesTheWrongRequest) {
    struct Case {
        const char* what;
        uint8_t allocate_first;
        uint8_t alloc, free;
        const char* message;
    };
    const Case cases[] = {
        {"used before alloc", 0, 0, 0, "x : Dynamic variable not allocated"},
        {"freed before alloc", 0, 0, 0xFF, "x : Dynamic variable not allocated"},
        {"alloc twice", 1, 0xFF, 0, "x : Dynamic variable already allocated"},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            // The fixture is built by hand because the boot must happen inside the child process;
            // TestBody is defined only because the base class leaves it abstract.
            struct Session : Dynamic {
                void TestBody() override {}
            } s;
            s.SetUp();
            if (c.allocate_first) {
                sys.AllocRequest = 0xFF;
                run_code(s.x_code(), {1});
            }
            // Both requests are written, so the last run sees exactly the state of the case. The
            // stack is empty there: the refusal has to come before the build part asks for a
            // count.
            sys.AllocRequest = c.alloc;
            sys.FreeRequest = c.free;
            run_code(s.x_code(), {});
        });
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    }
}

TEST(DynamicWords, DynamicAllocAndFree) {
    CompilerSession s;
    s.line("dynamic");
    EXPECT_EQ(sys.DynamicPending, 0xFF);
    s.line(": d alloc");
    // Taken between the two lines, so that it marks where free compiles its code: a 7-byte store
    // of 0xFF into FreeRequest, made of 2 opcode bytes, 4 address bytes and the value.
    uint32_t at = next_code_address();
    s.line("free");
    Code expected{0xC6, 0x05};
    append_dword(expected, KALVO_SYSVAR_ADDR(FreeRequest));
    expected.push_back(0xFF);
    EXPECT_EQ(code_at(at, 7), expected);
    EXPECT_TRUE(request_word_expected());
}

TEST(DynamicWords, Errors) {
    struct Case {
        const char* what;
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"dynamic twice", "dynamic dynamic", "DYNAMIC word already called"},
        {"alloc executed", "alloc", "System must be in compile state"},
        {"free executed", "free", "System must be in compile state"},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.line(c.source);
        });
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    }
    ChildRun r = run_in_child([] {
        CompilerSession s;
        s.line(": d alloc");
        // The check takes a record's offset within NiaArea, while find_word gives a pointer, hence
        // the subtraction.
        check_request_target(uint32_t(reinterpret_cast<uintptr_t>(find_word("dup")) - sys.NiaArea));
    });
    EXPECT_NE(r.output.find("dup : Try to allocate a not dynamic variable"), std::string::npos) << r.output;
}

}  // namespace
