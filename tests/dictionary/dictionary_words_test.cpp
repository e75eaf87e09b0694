// ', execute, immediate and WordName$.
#include "compiler/compiled_lookups.h"
#include "compiler/definition_state.h"
#include "dictionary/dictionary_words.h"
#include "dictionary/word_name.h"
#include "kernel/data_records.h"
#include "kernel/system_code.h"
#include "tests/support/compiler_session.h"
#include "tests/support/dictionary_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;
using Stack = std::vector<int32_t>;
using Bytes = std::vector<uint8_t>;

// Boots the dictionary anew for each test and reads the parameter stack and the compiled code
// straight from the system's memory, so the tests can call the C++ functions directly and check
// what they left.
class DictionaryWords : public ::testing::Test {
protected:
    void SetUp() override { boot_dictionary(); }
    Stack stack() const {
        Stack out;
        // The stack grows downwards, so walking from the base to the stack pointer gives the
        // oldest cell first. With three cells the pointer is at base - 12 and the loop reads base
        // - 4, - 8 and - 12; with none it ends at once.
        for (uint32_t p = sys.ParamStackTop[0] - 4; p >= sys.ForthParamSp; p -= 4)
            out.push_back(*reinterpret_cast<int32_t*>(uintptr_t(p)));
        return out;
    }
    Bytes code_at(uint32_t address, size_t n) const {
        auto* p = reinterpret_cast<const uint8_t*>(uintptr_t(address));
        return Bytes(p, p + n);
    }
};

// Low byte first, as x86 stores it: 0x12345678 gives 78 56 34 12.
Bytes dword_bytes(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

TEST_F(DictionaryWords, TickPushesTheCodeAddressInExecuteState) {
    // Typed in lower case on purpose: the lookup must find KalvoVersion all the same.
    tick("kalvoversion");
    EXPECT_EQ(stack(), Stack{int32_t(kalvo::testing::find_word("KalvoVersion")->Code)});
}

TEST_F(DictionaryWords, TickCompilesTheAddressAsALiteralInCompileState) {
    sys.State = 0xFF;
    // Taken before the call, because compiling moves CodeHere on.
    uint32_t at = sys.CodeBase + sys.CodeHere;
    tick("dup");
    // sub esi, 4 makes room for a cell, and mov dword [esi], imm32 fills it. The address follows
    // as the immediate: 3 + 2 + 4 = 9 bytes.
    Bytes expected = {0x83, 0xEE, 0x04, 0xC7, 0x06};
    for (uint8_t b : dword_bytes(kalvo::testing::find_word("dup")->Code)) expected.push_back(b);
    EXPECT_EQ(code_at(at, 9), expected);
    EXPECT_EQ(sys.CodeBase + sys.CodeHere, at + 9);
    EXPECT_EQ(stack(), Stack{});
}

TEST_F(DictionaryWords, TickOfAnUnknownOrSmudgedWord) {
    // The error routine does not return, so the call runs in a forked child and the report is
    // checked here.
    expect_error(run_in_child([] {
                     tick("nosuch");
                 }),
                 err_word_not_defined, "nosuch");
    expect_error(run_in_child([] {
                     // The word exists but is marked as smudged, and must be reported just like an
                     // unknown name.
                     word_record(define("open"))->Attributes |= attr::smudge;
                     tick("open");
                 }),
                 err_word_not_defined, "open");
}

TEST_F(DictionaryWords, ExecuteRunsTheCodeAndItReturnsToExecutesCaller) {
    uint32_t version = kalvo::testing::find_word("KalvoVersion")->Code;
    // The last cell given is the top of the stack: execute takes the address, and the 7 under it
    // stays.
    EXPECT_EQ(run_word("execute", {7, int32_t(version)}), (Stack{7, 0, 49, 0}));
    // Executing execute itself: the inner one takes the next cell.
    uint32_t execute = kalvo::testing::find_word("execute")->Code;
    EXPECT_EQ(run_word("execute", {int32_t(version), int32_t(execute)}), (Stack{0, 49, 0}));
}

TEST_F(DictionaryWords, ExecuteNeedsOneCell) {
    expect_error(run_in_child([] { run_word("execute"); }), err_stack_underflow);
}

TEST_F(DictionaryWords, ImmediateMarksTheNewestWordOfTheCurrentVocabulary) {
    uint32_t w = define("soon");
    sys.State = 0xFF;
    word_immediate();
    // The colon flag must survive; immediate is added to it.
    EXPECT_EQ(word_record(w)->Attributes, attr::colon | attr::immediate);
    sys.State = 0;
    expect_error(run_in_child([] { word_immediate(); }), err_not_compiling);
}

TEST_F(DictionaryWords, CurrentTakesTheContext) {
    sys.ContextVoc = voc_offset_of("fkeys");
    run_word("current");
    EXPECT_EQ(sys.CurrentVoc, voc_offset_of("fkeys"));
}

// WordName$'s routines, placed as the image would place them.
class WordName : public DictionaryWords {
protected:
    void SetUp() override {
        // Must come first: the routines installed next go into the system that this call boots.
        DictionaryWords::SetUp();
        install_routine(emit_word_name_routines);
        of_current = relocated(word_name_of_current_routine());
        of_caller = relocated(word_name_of_caller_routine());
    }
    // A user word whose code is the given bytes (rel32 calls resolved for
    // where they land).
    uint32_t word_calling(const char* name, uint32_t target) {
        uint32_t w = create_header_named(name);
        WordRecord* r = word_record(w);
        emit_byte(0xE8);
        // A rel32 counts from the end of the five-byte call. With the code at 1000h and the target
        // at 1500h it is 1500h - 1005h = 4FBh; a target further back works through unsigned
        // wrap-around.
        emit_dword(target - (r->Code + 5));
        emit_byte(0xC3);
        while ((sys.CodeBase + sys.CodeHere) % 4) emit_byte(0x90);
        r->Attributes = attr::colon;
        // Size counts the padding as well, and CodeEnd is the last byte, not the one after it.
        // From code on a 4-byte boundary, call, ret and two nops make 8 bytes. The range has to
        // cover the call's return address for the word to be recognised as its owner.
        r->Size = uint16_t(sys.CodeBase + sys.CodeHere - r->Code);
        r->CodeEnd = sys.CodeBase + sys.CodeHere - 1;
        return w;
    }
    std::string name_of(int32_t body) const {
        if (body == -1) return "-1";
        // The string's header lies in the 16 bytes before its first character, and the cell on the
        // stack points at the character. -1 stands for no name and must not be followed as an
        // address.
        const auto* h = reinterpret_cast<const StringHeader*>(uintptr_t(body - 16));
        std::string name(reinterpret_cast<const char*>(uintptr_t(body)));
        EXPECT_EQ(h->length, name.size());
        EXPECT_EQ(h->max_length, name.size());
        EXPECT_EQ(h->owner, -1);
        EXPECT_EQ(h->growth_step, 0);
        return name;
    }
    uint32_t of_current = 0, of_caller = 0;
};

TEST_F(WordName, TheWordBeingExecuted) {
    word_calling("namer", of_current);
    Stack s = run_word("namer");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(name_of(s[0]), "namer");
    EXPECT_EQ(uint32_t(s[0]), word_name_string());
}

TEST_F(WordName, TheCallerOfARunTimePart) {
    uint32_t part = word_calling("runtimepart", of_caller);
    // child calls runtimepart, which calls the routine. The name wanted is one level further out
    // than the word containing the call.
    word_calling("child", word_record(part)->Code);
    Stack s = run_word("child");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(name_of(s[0]), "child");
}

TEST_F(WordName, CodeOutsideEveryWordGivesMinusOne) {
    // The call lies in code no record owns.
    uint32_t at = sys.CodeBase + sys.CodeHere;
    emit_byte(0xE8);
    emit_dword(of_current - (at + 5));
    emit_byte(0xC3);
    // Empties the parameter stack, since the code is entered by its address and not through
    // run_word.
    sys.ForthParamSp = sys.ParamStackTop[0];
    run_forth(at);
    EXPECT_EQ(stack(), Stack{-1});
}

TEST_F(WordName, CompilesACallOfTheRoutineThatSuitsTheDefinition) {
    sys.State = 0xFF;
    uint32_t at = sys.CodeBase + sys.CodeHere;
    // The flag selects the routine compiled: 0 for the word being executed, 1 for its caller.
    definition_flags.does_seen = 0;
    word_word_name();
    Bytes call = {0xE8};
    for (uint8_t b : dword_bytes(of_current - (at + 5))) call.push_back(b);
    EXPECT_EQ(code_at(at, 5), call);
    definition_flags.does_seen = 1;
    word_word_name();
    call = {0xE8};
    // The second call starts at at + 5, so its displacement counts from at + 10.
    for (uint8_t b : dword_bytes(of_caller - (at + 10))) call.push_back(b);
    EXPECT_EQ(code_at(at + 5, 5), call);
    sys.State = 0;
    expect_error(run_in_child([] { word_word_name(); }), err_not_compiling);
}

}  // namespace
