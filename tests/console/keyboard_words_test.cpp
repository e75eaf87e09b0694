// The keyboard's words on the US layout: the fkeys codes as the linked
// layout gives them, the queries of the FIFO and the modifiers, KeyIndice,
// ?KeyState, and the errors of the checked words and of KbdFile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/key_table.h"
#include "console/key_words.h"
#include "console/keyboard_driver.h"
#include "kernel/machine.h"
#include "kernel/system_vars.h"
#include "platform/dos/dos_drive.h"
#include "platform/frontends/host_keyboard.h"
#include "tests/support/child_run.h"
#include "tests/support/keyboard_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/system_boot.h"

namespace {

using namespace kalvo;
using kalvo::testing::key_record_named;
using Stack = std::vector<int32_t>;
using Body = void (*)();

// A parameter stack of its own, so that the bodies run without a booted
// system.
alignas(4) int32_t stack_cells[param_stack_cells];

// Runs the word bodies directly on a private parameter stack. The system variables hold addresses
// as 32-bit values, hence the casts through uintptr_t: stack_cells must lie where its address fits
// in 32 bits.
class KeyWords : public kalvo::testing::UsKeyboard {
protected:
    void SetUp() override {
        UsKeyboard::SetUp();
        sys.ActiveThreadNo = 0;
        // The stack grows downward, so its top is the address just past the last cell, and an
        // empty stack has ForthParamSp equal to it.
        sys.ParamStackTop[0] = uint32_t(uintptr_t(stack_cells + param_stack_cells));
    }

    // Runs a body on a stack holding input (deepest first); the stack after.
    static Stack run(Body body, Stack input = {}) {
        // Each run starts from an empty stack, so cells left by one body never reach the next.
        sys.ForthParamSp = sys.ParamStackTop[0];
        for (int32_t v : input) {
            sys.ForthParamSp -= 4;
            *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = v;
        }
        body();
        Stack out;
        // Walks from the deepest cell, just under the top, down to the stack pointer, so the
        // result has the same order as input. On an empty stack p starts 4 below ForthParamSp and
        // the loop ends at once.
        for (uint32_t p = sys.ParamStackTop[0] - 4; p >= sys.ForthParamSp; p -= 4)
            out.push_back(*reinterpret_cast<int32_t*>(uintptr_t(p)));
        return out;
    }
    // Takes raw scan codes: a release is the press code with 0x80 added, as in 0x1E and 0x9E for
    // A, and an E0 byte goes before the codes of a grey key.
    static void send(std::vector<uint8_t> bytes) {
        platform::kbd_inject_scan_codes(bytes.data(), int(bytes.size()));
    }
};

struct FkeyWord {
    const char* name;
    Body body;
    int32_t value;
};

// The template argument is an index into the key name table, so the offsets follow that table and
// not the alphabet: Z is 1, E is 2, Q is 10. A change in the table's order shifts these rows. The
// word_fkey rows expect the plain code with 0x80 cleared, so the linked 0x01D2 of INS becomes
// 0x0152.
const FkeyWord fkey_words[] = {
    {"KEY_INS", word_fkey<key_name_ins>, 0x0152},  // the grey key, E0 mark cleared
    {"KEY_DEL", word_fkey<key_name_ins + 1>, 0x0153},
    {"KEY_HOME", word_fkey<key_name_ins + 2>, 0x0147},
    {"KEY_END", word_fkey<key_name_ins + 3>, 0x014F},
    {"KEY_PGUP", word_fkey<key_name_ins + 4>, 0x0149},
    {"KEY_PGDN", word_fkey<key_name_ins + 5>, 0x0151},
    {"KEY_UP", word_fkey<key_name_ins + 6>, 0x0148},
    {"KEY_DOWN", word_fkey<key_name_ins + 7>, 0x0150},
    {"KEY_LEFT", word_fkey<key_name_ins + 8>, 0x014B},
    {"KEY_RIGHT", word_fkey<key_name_ins + 9>, 0x014D},
    {"KEY_ESC", word_fkey<key_name_ins + 10>, 0x1B},
    {"KEY_+", word_fkey<key_name_ins + 11>, 0x014E},
    {"KEY_-", word_fkey<key_name_ins + 12>, 0x014A},
    {"KEY_F1", word_fkey<key_name_f1>, 0x013B},
    {"KEY_F10", word_fkey<key_name_f1 + 9>, 0x0144},
    {"KEY_F11", word_fkey<key_name_f1 + 10>, 0x0145},
    {"KEY_F12", word_fkey<key_name_f1 + 11>, 0x0146},
    {"KEY_ALT_A", word_fkey_alt<key_name_alt_a>, 0x081E},
    {"KEY_ALT_Z", word_fkey_alt<key_name_alt_a + 1>, 0x082C},
    {"KEY_ALT_E", word_fkey_alt<key_name_alt_a + 2>, 0x0812},
    {"KEY_ALT_Q", word_fkey_alt<key_name_alt_a + 10>, 0x0810},
    {"KEY_ALT_M", word_fkey_alt<key_name_alt_a + 19>, 0x0832},
    {"KEY_ALT_N", word_fkey_alt<key_name_alt_a + 25>, 0x0831},
};

TEST_F(KeyWords, FkeysGiveTheLinkedCodes) {
    // Comparing the whole stack also proves that the word pushes exactly one cell.
    for (const FkeyWord& w : fkey_words) EXPECT_EQ(run(w.body), Stack{w.value}) << w.name;
}

TEST_F(KeyWords, FkeysFollowTheLayoutLoadedLast) {
    int f1 = key_record_named("F1"), a = key_record_named("A");
    key_table[f1].codes[key_plain] = 0x10BB;  // top bits and the E0 mark are cleared
    key_table[a].codes[key_alt] = 0xF00D;     // the Alt codes are not masked
    // A result of -1 means that no name is missing; otherwise it would be the index of the first
    // missing one.
    ASSERT_EQ(link_key_names(key_table), -1);
    // 0x10BB loses 0x1000 and 0x80, which leaves 0x003B.
    EXPECT_EQ(run(word_fkey<key_name_f1>), Stack{0x003B});
    EXPECT_EQ(run(word_fkey_alt<key_name_alt_a>), Stack{0xF00D});
}

TEST_F(KeyWords, KeyQueryLooksWithoutTaking) {
    EXPECT_EQ(run(word_key_query), Stack{0});
    // A press and its release give a single code: once word_key has taken the 'a', the query finds
    // nothing more.
    send({0x1E, 0x9E});
    EXPECT_EQ(run(word_key_query), Stack{-1});
    EXPECT_EQ(run(word_key_query), Stack{-1});
    EXPECT_EQ(run(word_key), Stack{'a'});
    EXPECT_EQ(run(word_key_query), Stack{0});
}

TEST_F(KeyWords, KeyTakesCodesInOrderAndKeepsTheStack) {
    // Left Shift down, F1 down and up, Shift up, then grey Ins. Shift is released before Ins, so
    // Ins gives its plain code.
    send({0x2A, 0x3B, 0xBB, 0xAA, 0xE0, 0x52});
    EXPECT_EQ(run(word_key, {7}), (Stack{7, 0x0254}));  // the file's Shift+F1
    // The key word keeps the E0 mark, unlike KEY_INS, which gives 0x0152 for the same key.
    EXPECT_EQ(run(word_key), Stack{0x01D2});
}

TEST_F(KeyWords, ModifierQueriesGiveTheStateBytes) {
    // Both Shifts, left Ctrl and right Alt go down. In a state byte the left key is 1 and the
    // right key 2, so both Shifts give 3, and releasing the left one (0xAA) leaves 2.
    send({0x2A, 0x36, 0x1D, 0xE0, 0x38});
    EXPECT_EQ(run(word_shift_key), Stack{3});
    EXPECT_EQ(run(word_ctrl_key), Stack{1});
    EXPECT_EQ(run(word_alt_key), Stack{2});
    send({0xAA, 0x9D});
    EXPECT_EQ(run(word_shift_key), Stack{2});
    EXPECT_EQ(run(word_ctrl_key), Stack{0});
}

TEST_F(KeyWords, KeyIndiceAndKeyStateTellWhichKeyIsDown) {
    int a = key_record_named("A"), f1 = key_record_named("F1");
    EXPECT_EQ(run(word_key_indice, {'a'}), Stack{a});
    EXPECT_EQ(run(word_key_indice, {5, 0x013B}), (Stack{5, f1}));
    // The lookup compares the code with its E0 mark: 0x01D2 is the grey INS and 0x0152 the
    // keypad's 0. The value of KEY_INS therefore finds the keypad record.
    EXPECT_EQ(run(word_key_indice, {0x01D2}), Stack{key_record_named("INS")});
    EXPECT_EQ(run(word_key_indice, {0x0152}), Stack{key_record_named("N-0")});
    // Linked records have no missing Shift code left.
    EXPECT_EQ(run(word_key_indice, {0x023B}), Stack{-1});
    EXPECT_EQ(run(word_key_indice, {0x1000}), Stack{-1});
    send({0x1E});
    EXPECT_EQ(run(word_key_state, {a}), Stack{1});
    EXPECT_EQ(run(word_key_state, {f1}), Stack{0});
    send({0x9E, 0x2A});
    EXPECT_EQ(run(word_key_state, {a}), Stack{0});
    EXPECT_EQ(run(word_key_state, {1}), Stack{0});  // modifiers live in the state bytes
    // The last index that is accepted; key_records_max itself raises an error, as the table of
    // failing words shows.
    EXPECT_EQ(run(word_key_state, {key_records_max - 1}), Stack{0});
}

// ---- Errors, reported by the error routine of a booted system ----------------

struct Failing {
    const char* what;
    Body body;
    Stack input;
    const char* report;  // a piece of the error report
};

// The overflow rows leave one cell free, and the push is still refused: param_stack_cells - 1
// values already count as a full stack for these words. For ?KeyState the rows lie just outside
// the valid range, 0 to key_records_max - 1.
const Failing failing[] = {
    {"KeyIndice on an empty stack", word_key_indice, {}, "Stack -> underflow"},
    {"?KeyState on an empty stack", word_key_state, {}, "Stack -> underflow"},
    {"KbdFile on an empty stack", word_kbd_file, {}, "Stack -> underflow"},
    {"?KeyState beyond the array", word_key_state, {key_records_max}, "Memory exception"},
    {"?KeyState below the array", word_key_state, {-1}, "Memory exception"},
    {"?key on a full stack", word_key_query, Stack(param_stack_cells - 1, 0), "Stack -> overflow"},
    {"an fkeys word on a full stack", word_fkey<key_name_f1>, Stack(param_stack_cells - 1, 0),
     "Stack -> overflow"},
};

TEST(KeyWordErrors, AreRaisedByTheCheckedWords) {
    for (const Failing& f : failing) {
        // A raised error ends the process, so each case gets a child of its own. A body that
        // returns lets the child end with status 0, which fails the first check below.
        auto run = kalvo::testing::run_in_child([&] {
            kalvo::testing::boot();
            sys.ForthParamSp = sys.ParamStackTop[0];
            for (int32_t v : f.input) {
                sys.ForthParamSp -= 4;
                *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = v;
            }
            f.body();
        });
        EXPECT_NE(run.status, 0) << f.what << ": the body returned";
        EXPECT_NE(run.output.find(f.report), std::string::npos) << f.what << ": " << run.output;
    }
}

// KbdFile takes the file name as a string.
std::string kbd_file_report(const std::string& name, const std::string& bytes, bool create) {
    // Boots in a child, runs KbdFile on a file of the new drive and returns "status:output". With
    // create false the file is left out, for the missing-file case.
    std::string root = kalvo::testing::make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP"});
    if (create) std::ofstream(root + "/KALVO/" + name, std::ios::binary) << bytes;
    auto run = kalvo::testing::run_in_child([&] {
        kalvo::testing::boot();
        // Switched after the boot, so that the name given to KbdFile is looked up on the drive
        // made here.
        platform::drive_init(root.c_str());
        // The string's length stands in the cell 16 bytes before its characters, and the stack
        // gets the address of the characters, not of the length.
        uint32_t body = sys.ScratchString + 16;
        std::string dos_name = "\\KALVO\\" + name;
        std::strcpy(reinterpret_cast<char*>(uintptr_t(body)), dos_name.c_str());
        reinterpret_cast<uint32_t*>(uintptr_t(sys.ScratchString))[0] = uint32_t(dos_name.size());
        sys.ForthParamSp = sys.ParamStackTop[0] - 4;
        *reinterpret_cast<uint32_t*>(uintptr_t(sys.ForthParamSp)) = body;
        word_kbd_file();
        // KbdFile must take its argument; the separate status 4 keeps a leftover cell from passing
        // as success.
        if (sys.ForthParamSp != sys.ParamStackTop[0]) _exit(4);  // the string was left
    });
    return std::to_string(run.status) + ":" + run.output;
}

TEST(KbdFile, LoadsAGoodLayout) {
    std::string good = kalvo::testing::read_file(std::string(KALVO_BUILD_DRIVE) + "/KALVO/KB_US.KKB");
    // The colon belongs to the check: without it a status such as 0 could not be told from the
    // start of a longer text.
    EXPECT_EQ(kbd_file_report("OTHER.KKB", good, true).substr(0, 2), "0:");
}

TEST(KbdFile, ReportsAMissingFileWithItsName) {
    std::string r = kbd_file_report("NONE.KKB", "", false);
    EXPECT_NE(r.find("\\KALVO\\NONE.KKB : DOS filesystem -> File not found"), std::string::npos) << r;
}

TEST(KbdFile, ReportsAShortFileAsABadFormat) {
    // The count bytes, low byte first, promise 2 records of 18 bytes, but 20 bytes follow instead
    // of 36. The explicit length 2 is needed because the literal holds a zero byte, at which the
    // string would otherwise end.
    std::string r = kbd_file_report("SHORT.KKB", std::string("\x02\x00", 2) + std::string(20, 'x'), true);
    EXPECT_NE(r.find("Bad keyboard file format"), std::string::npos) << r;
}

// The program goes on with the layout it had (the session test shows the
// keys still named).
TEST(KbdFile, RefusesALayoutWithoutTheKeyNamesAsABadFormat) {
    // A count of 0 with no records agrees with the file's length, so the refusal comes from the
    // key names that cannot be linked. The same bytes as the start-up layout end the program with
    // "Invalid key file", which must not appear here.
    std::string r = kbd_file_report("EMPTY.KKB", std::string(2, '\0'), true);
    EXPECT_EQ(r.find("Invalid key file"), std::string::npos) << r;
    EXPECT_NE(r.find("Bad keyboard file format"), std::string::npos) << r;
}

}  // namespace
