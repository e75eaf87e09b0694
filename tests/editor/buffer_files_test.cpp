// Loading source files into the editor's buffers and saving them back: round
// trips byte for byte, the refusals with their messages, name completion,
// the open-twice check, and saves that never put the old file at risk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/editor_messages.h"
#include "editor/file_load.h"
#include "editor/file_names.h"
#include "editor/file_save.h"
#include "editor/text_lines.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "tests/support/editor_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using kalvo::testing::EditorFixture;
using kalvo::testing::script;

using BufferFiles = EditorFixture;

// One file taken through load and save: its bytes on disk, the text it becomes in memory, and the
// bytes written back. The two file versions may differ, since loading expands TABs and completes a
// last line without CR LF, while saving turns some blanks into TABs. The end mark exists only in
// memory.
struct RoundTrip {
    const char* what;
    std::string file;
    std::string text;   // in memory, end mark included
    std::string saved;  // with ?UseTab on
    // Also the switch for LoadAndSaveRoundTrips, which skips a row with 0.
    uint32_t lines;
};

// The longest line accepted. It must stay above round_trips: globals of one file are initialized
// in order, and the table copies it.
const std::string long_line(132, 'x');

// On saving, blanks that reach a tab stop become a TAB only if another blank follows the stop. In
// "a", 8 blanks, "b" the blanks fill columns 1 to 8, so 1 to 7 become a TAB and column 8 stays
// blank. With 7 blanks, "b" stands on the stop itself and nothing changes. Two leading TABs load
// as 16 blanks; the first 8 are saved as a TAB, the last 8 end at "x" and stay.
const std::vector<RoundTrip> round_trips = {
    {"an empty file is one empty line", "", "\r\n\x1A", "\r\n", 1},
    {"lines with CR LF", "a\r\nbc\r\n", "a\r\nbc\r\n\x1A", "a\r\nbc\r\n", 2},
    {"a last line without CR LF", "a\r\nbc", "a\r\nbc\r\n\x1A", "a\r\nbc\r\n", 2},
    {"empty lines", "\r\n\r\nz\r\n", "\r\n\r\nz\r\n\x1A", "\r\n\r\nz\r\n", 3},
    {"a TAB to the next multiple of 8; 7 blanks ending at a stop stay blanks", "a\tb\r\n",
     "a       b\r\n\x1A", "a       b\r\n", 1},
    {"8 blanks: a TAB and a blank", "a        b\r\n", "a        b\r\n\x1A", "a\t b\r\n", 1},
    {"a canonical TAB comes back as it was", "a\t b\r\n", "a        b\r\n\x1A", "a\t b\r\n", 1},
    {"blanks that end at a tab stop stay blanks, after a TAB too", "\t\tx\r\n", std::string(16, ' ') + "x\r\n\x1A",
     "\t        x\r\n", 1},
    {"nothing from the first double quote on", "x        y .\"        z\"  w\r\n",
     "x        y .\"        z\"  w\r\n\x1A", "x\t y .\"        z\"  w\r\n", 1},
    {"a line of 132 characters", long_line + "\r\n", long_line + "\r\n\x1A", long_line + "\r\n", 1},
    {"a TAB that reaches column 128", std::string(124, 'x') + "\ty\r\n", "", "", 0},
    {"bytes from 0x80 up", "\xFA\xC4\xFF\r\n", "\xFA\xC4\xFF\r\n\x1A", "\xFA\xC4\xFF\r\n", 1},
};

TEST_F(BufferFiles, LoadAndSaveRoundTrips) {
    for (size_t i = 0; i < round_trips.size(); ++i) {
        const RoundTrip& c = round_trips[i];
        if (c.lines == 0) continue;
        std::string name = "T" + std::to_string(i) + ".FTH";
        put(name, c.file);
        ASSERT_EQ(load_file(name.c_str(), true), LoadResult::loaded) << c.what;
        EXPECT_EQ(text_of(0), c.text) << c.what;
        EXPECT_EQ(uint32_t(current_buffer().line_count), c.lines) << c.what;
        EXPECT_EQ(std::string(current_buffer().file_name), name) << c.what;
        // Set by hand so that the check after the save can see it cleared.
        current_buffer().modified = flag_on;
        ASSERT_TRUE(save_buffer(0)) << c.what;
        EXPECT_EQ(content(name), c.saved) << c.what;
        EXPECT_EQ(uint8_t(current_buffer().modified), 0) << c.what;
        // The message is indexed only if the check fails, that is when there is at least one.
        EXPECT_TRUE(script.messages.empty()) << c.what << ": message " << script.messages[0];
    }
}

TEST_F(BufferFiles, ATabExpandsUpToColumn128AndSavesAsBlanks) {
    put("T.FTH", std::string(124, 'x') + "\ty\r\n");
    ASSERT_EQ(load_file("T.FTH", false), LoadResult::loaded);
    // From column 124 the TAB runs to the stop at 128, four blanks. They end right before "y", so
    // the save keeps them as blanks.
    EXPECT_EQ(text_of(0), std::string(124, 'x') + "    y\r\n\x1A");
    ASSERT_TRUE(save_buffer(0));
    EXPECT_EQ(content("T.FTH"), std::string(124, 'x') + "    y\r\n");
}

TEST_F(BufferFiles, WithoutUseTabBlanksAreSavedAsBlanks) {
    put("T.FTH", "a\t\tb\r\n");
    ASSERT_EQ(load_file("T.FTH", false), LoadResult::loaded);
    variable_cell(var_UseTab) = 0;
    ASSERT_TRUE(save_buffer(0));
    // The first TAB fills columns 1 to 7 and the second 8 to 15, 15 blanks together. With ?UseTab
    // on, the first seven would be written as a TAB.
    EXPECT_EQ(content("T.FTH"), "a" + std::string(15, ' ') + "b\r\n");
}

TEST_F(BufferFiles, ATextLargerThanTheStagingBufferIsWrittenWhole) {
    std::string file;
    // The lines make 40290 bytes. Each starts with its number and the letter changes from line to
    // line, so a piece lost, repeated or out of place would show in the comparison.
    for (int i = 0; i < 400; ++i) file += std::to_string(i) + std::string(96, 'a' + i % 26) + "\r\n";
    put("BIG.FTH", file);
    ASSERT_EQ(load_file("BIG.FTH", false), LoadResult::loaded);
    EXPECT_EQ(uint32_t(current_buffer().line_count), 400u);
    EXPECT_EQ(text_of(0), file + "\x1A");
    ASSERT_TRUE(save_buffer(0));
    EXPECT_EQ(content("BIG.FTH"), file);
    expect_memory_consistent();
}

TEST_F(BufferFiles, ANewBufferSavesAsTwoBytes) {
    // The buffer has no name yet, so saving asks for one and completes the answer with .FTH. The
    // two bytes are the CR LF of its single empty line.
    script.inputs = {std::string("NEW")};
    ASSERT_TRUE(save_buffer(0));
    EXPECT_EQ(script.prompts, std::vector<std::string>{"Save in which file ? "});
    EXPECT_EQ(content("NEW.FTH"), "\r\n");
    EXPECT_STREQ(current_buffer().file_name, "NEW.FTH");
    EXPECT_STREQ(current_buffer().short_name, "NEW.FTH");
}

// One file with a fault, the message it must give, and the lines before the fault. If the first
// line is faulty, what remains is one empty line.
struct Refusal {
    const char* what;
    std::string file;
    uint32_t message;
    std::string kept;  // the text left in the buffer
};

// Lengths count after TABs are expanded: 128 characters and a TAB reach the stop at 136, beyond
// the limit of 132. The row with a NUL passes its length of 8, because a string built from the
// bare literal would end at the NUL.
const std::vector<Refusal> refusals = {
    {"a line of 133 characters", "a\r\nb\r\n" + std::string(133, 'x') + "\r\nc\r\n", msg_line_too_long,
     "a\r\nb\r\n\x1A"},
    {"a last line of 133 characters", "a\r\n" + std::string(133, 'x'), msg_line_too_long, "a\r\n\x1A"},
    {"a line without a CR in 135 bytes", std::string(200, 'x'), msg_line_too_long, "\r\n\x1A"},
    {"a TAB beyond column 132", "a\r\n" + std::string(128, 'x') + "\t\r\n", msg_line_too_long, "a\r\n\x1A"},
    {"a CR without LF", "a\r\nb\rc\r\n", msg_line_separator, "a\r\n\x1A"},
    {"a CR that ends the file", "a\r\nb\r", msg_line_separator, "a\r\n\x1A"},
    {"the end mark inside a line", "a\r\nb\x1A\r\n", msg_control_characters, "a\r\n\x1A"},
    {"a bell", "a\x07\r\n", msg_control_characters, "\r\n\x1A"},
    {"a NUL", std::string("a\r\nb\0c\r\n", 8), msg_control_characters, "a\r\n\x1A"},
    {"a line feed alone", "a\nb\r\n", msg_control_characters, "\r\n\x1A"},
    {"the end mark after the last line", "a\r\n\x1A", msg_control_characters, "a\r\n\x1A"},
};

TEST_F(BufferFiles, AFaultyLineEndsTheLoadAndTheLinesBeforeItStay) {
    for (const Refusal& c : refusals) {
        put("BAD.FTH", c.file);
        // The script collects messages across loads, so the previous row's must go before this
        // row's can be compared.
        script.messages.clear();
        // Stopped differs from refused: the old text is already replaced, by the lines read before
        // the fault.
        EXPECT_EQ(load_file("BAD.FTH", false), LoadResult::stopped) << c.what;
        EXPECT_EQ(script.messages, std::vector<uint32_t>{c.message}) << c.what;
        EXPECT_EQ(text_of(0), c.kept) << c.what;
        // The text is not the file's: nothing may be saved over it unasked.
        EXPECT_STREQ(current_buffer().file_name, "") << c.what;
        EXPECT_EQ(content("BAD.FTH"), c.file) << c.what;
    }
}

TEST_F(BufferFiles, MessagesAreTheEditorsOwn) {
    const std::pair<uint32_t, const char*> table[] = {
        {2, "FileName is invalid or not found."},
        {3, "PathName is invalid or not found."},
        {4, "No handles are available table is full)."},
        {5, "Bad access mode."},
        {10001, "Line too long."},
        {10002, "Line separator must be CR-LF."},
        {10003, "Control characters non allowed."},
        {10004, "Invalid number."},
        {10005, "Buffer memory full."},
        {10006, "Selection too big to fit inside scrap."},
        {10007, "A file can't be open twice."},
    };
    for (auto [code, text] : table) EXPECT_STREQ(message_text(code), text) << code;
    // Probes the codes just outside both groups, such as 1 and 6 or 10000 and 10008, which have no
    // text.
    for (uint32_t code : {0u, 1u, 6u, 80u, 10000u, 10008u}) EXPECT_EQ(message_text(code), nullptr) << code;
}

TEST_F(BufferFiles, AFileThatCannotBeOpenedLeavesTheBufferAsItWas) {
    put("A.FTH", "kept\r\n");
    ASSERT_EQ(load_file("A.FTH", false), LoadResult::loaded);
    // Refused means that nothing in the buffer changed. A missing file gives message 2, a missing
    // directory message 3.
    EXPECT_EQ(load_file("NONE.FTH", false), LoadResult::refused);
    EXPECT_EQ(load_file("\\NODIR\\X.FTH", false), LoadResult::refused);
    EXPECT_EQ(script.messages, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(text_of(0), "kept\r\n\x1A");
    EXPECT_STREQ(current_buffer().file_name, "A.FTH");
}

TEST_F(BufferFiles, NamesAreCompletedWithDirAndFth) {
    put("WORK/TEST.FTH", "t\r\n");
    put("WORK/TEST.F", "f\r\n");
    put("A.B.C", "abc\r\n");
    // The string variable is a header followed directly by its characters, so the text goes behind
    // the header and the length, 6 for \WORK\, is set by hand.
    auto* dir = reinterpret_cast<StringHeader*>(uintptr_t(variable_block(var_dir_string)));
    std::strcpy(reinterpret_cast<char*>(dir + 1), "\\WORK\\");
    dir->length = 6;
    ASSERT_EQ(load_file("TEST", true), LoadResult::loaded);
    EXPECT_STREQ(current_buffer().file_name, "\\WORK\\TEST.FTH");
    EXPECT_STREQ(current_buffer().short_name, "TEST.FTH");
    // Emptied so that the names checked next can only come from the second load.
    buffer(0).file_name[0] = buffer(0).short_name[0] = 0;
    // Has an extension already, so only the directory is added; otherwise it would find TEST.FTH.
    ASSERT_EQ(load_file("test.f", true), LoadResult::loaded);
    EXPECT_STREQ(current_buffer().file_name, "\\WORK\\TEST.F") << "stored in upper case";
    EXPECT_EQ(text_of(0), "f\r\n\x1A");
    // A leading backslash keeps the directory from being put in front, and the dots in the name
    // keep .FTH from being added.
    ASSERT_EQ(load_file("\\A.B.C", true), LoadResult::loaded);
    EXPECT_EQ(text_of(0), "abc\r\n\x1A");
}

TEST_F(BufferFiles, AFileCannotBeOpenTwiceEvenFromAnotherDirectory) {
    put("A.FTH", "one\r\n");
    put("SUB/A.FTH", "two\r\n");
    ASSERT_EQ(load_file("A.FTH", false), LoadResult::loaded);
    ASSERT_TRUE(select_buffer(1));
    // Files are compared by name without directory and without regard to case, so \SUB\a.fth
    // clashes with the A.FTH in buffer 0 although it is another file.
    EXPECT_EQ(load_file("\\SUB\\a.fth", false), LoadResult::refused);
    EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_open_twice});
    EXPECT_EQ(text_of(1), "\r\n\x1A");
    // The buffer's own file may be loaded again.
    ASSERT_TRUE(select_buffer(0));
    // The clash is only with other buffers; here the name found is the buffer's own.
    EXPECT_EQ(load_file("A.FTH", false), LoadResult::loaded);
    EXPECT_EQ(buffer_of_file("a.fth"), 0);
    EXPECT_EQ(buffer_of_file("B.FTH"), -1);
}

TEST_F(BufferFiles, ANameTooLongForTheRecordIsRefused) {
    std::string name(60, 'N');
    script.inputs = {name};
    // The name is refused before it is stored: the buffer stays unnamed, and the message is the
    // one for an invalid file name.
    EXPECT_EQ(save_as(0), SaveResult::failed);
    EXPECT_EQ(script.messages, std::vector<uint32_t>{2});
    EXPECT_STREQ(current_buffer().file_name, "");
}

TEST_F(BufferFiles, SaveAsConfirmsReplacingAFile) {
    put("OLD.FTH", "old\r\n");
    current_buffer().modified = flag_on;
    // Inputs and answers are used up in order: the first save_as gets OLD and no, the second OLD
    // and yes, and the third finds no input left.
    script.inputs = {std::string("OLD"), std::string("OLD")};
    script.answers = {false, true};
    EXPECT_EQ(save_as(0), SaveResult::failed);
    EXPECT_EQ(content("OLD.FTH"), "old\r\n");
    EXPECT_EQ(save_as(0), SaveResult::saved);
    EXPECT_EQ(content("OLD.FTH"), "\r\n");
    EXPECT_EQ(script.questions, std::vector<std::string>(2, "File already exists. Confirm nevertheless replace file (Y/N) ? "));
    EXPECT_EQ(save_as(0), SaveResult::escaped) << "no input left: Escape";
}

TEST_F(BufferFiles, ASaveThatFailsLeavesTheOldFileWhole) {
    put("RO.FTH", "old text\r\n");
    ASSERT_EQ(load_file("RO.FTH", false), LoadResult::loaded);
    // Overwrites the start of the line being edited, not the stored text. The save has to include
    // this line, as "new text" in the file shows at the end.
    std::memcpy(editor_state.line_buffer, "new", 3);
    current_buffer().modified = flag_on;
    chmod((root / "RO.FTH").c_str(), 0444);
    EXPECT_FALSE(save_buffer(0));
    EXPECT_EQ(script.messages, std::vector<uint32_t>{5});
    EXPECT_EQ(content("RO.FTH"), "old text\r\n");
    // A failed save must leave the flag set, or the change would pass for saved.
    EXPECT_EQ(uint8_t(current_buffer().modified), flag_on);
    // No new file is left beside it.
    for (const auto& e : std::filesystem::directory_iterator(root))
        EXPECT_EQ(e.path().extension(), e.is_directory() ? "" : ".FTH") << e.path();
    chmod((root / "RO.FTH").c_str(), 0644);
    // The same text can be saved once the file is writable, so the failure lost nothing.
    EXPECT_TRUE(save_buffer(0));
    EXPECT_EQ(content("RO.FTH"), "new text\r\n");
}

TEST_F(BufferFiles, ASaveLeavesAUsersFilesOfTheSameStemAlone) {
    // A user's file whose name the save must not take over: its four bytes have to survive, and no
    // BUFF_00B.$$$ may be left behind either.
    put("BUFF_00A.$$$", "mine");
    put("P.FTH", "p\r\n");
    ASSERT_EQ(load_file("P.FTH", false), LoadResult::loaded);
    ASSERT_TRUE(save_buffer(0));
    EXPECT_EQ(content("BUFF_00A.$$$"), "mine");
    EXPECT_FALSE(exists("BUFF_00B.$$$"));
    EXPECT_EQ(content("P.FTH"), "p\r\n");
}

TEST_F(BufferFiles, SaveAllAsksForTheNamesOfUnnamedBuffersAndStopsOnEscape) {
    put("A.FTH", "a\r\n");
    ASSERT_EQ(load_file("A.FTH", false), LoadResult::loaded);
    std::memcpy(editor_state.line_buffer, "A2", 2);
    buffer(0).modified = flag_on;
    buffer(3).modified = flag_on;
    buffer(5).modified = flag_on;
    // Buffer 0 has a name and is saved without asking. Buffers 3 and 5 ask in that order: 3 gets
    // THREE and 5 gets no value, which is Escape.
    script.inputs = {std::string("THREE"), std::nullopt};
    EXPECT_FALSE(save_all());
    EXPECT_EQ(content("A.FTH"), "A2\r\n");
    EXPECT_EQ(content("THREE.FTH"), "\r\n");
    // Escape leaves buffer 5 modified, while 0 and 3 stay saved.
    EXPECT_EQ(uint8_t(buffer(5).modified), flag_on);
    EXPECT_EQ(script.prompts.size(), 2u);
    // One input is enough for the second run, because only buffer 5 is still modified.
    script.inputs = {std::string("FIVE")};
    EXPECT_TRUE(save_all());
    EXPECT_EQ(content("FIVE.FTH"), "\r\n");
}

TEST_F(BufferFiles, AbortForgetsTheTextAfterAConfirmation) {
    put("A.FTH", "a\r\n");
    ASSERT_EQ(load_file("A.FTH", false), LoadResult::loaded);
    current_buffer().modified = flag_on;
    // The first abort is answered no and must keep the buffer; the second, answered yes, drops
    // name, text and modified flag but leaves the file on disk alone.
    script.answers = {false, true};
    abort_buffer();
    EXPECT_STREQ(current_buffer().file_name, "A.FTH");
    abort_buffer();
    EXPECT_STREQ(current_buffer().file_name, "");
    EXPECT_EQ(text_of(0), "\r\n\x1A");
    EXPECT_EQ(uint8_t(current_buffer().modified), 0);
    EXPECT_EQ(content("A.FTH"), "a\r\n");
    expect_memory_consistent();
}

TEST_F(BufferFiles, LoadFromThePromptConfirmsTheLossOfAModifiedText) {
    put("B.FTH", "b\r\n");
    current_buffer().modified = flag_on;
    // Answering no ends the command before it asks for a file name, hence the empty prompts.
    script.answers = {false};
    load_file_command();
    EXPECT_TRUE(script.prompts.empty());
    script.answers = {true};
    script.inputs = {std::string("B")};
    load_file_command();
    EXPECT_EQ(script.prompts, std::vector<std::string>{"Load which file ? "});
    EXPECT_EQ(text_of(0), "b\r\n\x1A");
}

}  // namespace
