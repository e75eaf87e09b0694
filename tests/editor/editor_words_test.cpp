// load hands the main file, buffer 1's, to "load as the buffer names it.
#include <gtest/gtest.h>

#include "editor/file_load.h"
#include "editor/file_save.h"
#include "input/load_files.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "tests/support/editor_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using kalvo::testing::EditorFixture;

using EditorWords = EditorFixture;

TEST_F(EditorWords, LoadOpensTheFileOfBufferOne) {
    put("MAIN.FTH", "1 2 +\r\n");
    put("OTHER.FTH", "\r\n");
    ASSERT_TRUE(select_buffer(1));
    ASSERT_EQ(load_file("OTHER", false), LoadResult::loaded);
    ASSERT_TRUE(select_buffer(0));
    ASSERT_EQ(load_file("main", false), LoadResult::loaded);
    sys.EditorActive = 0;
    // dir$ set since the file was loaded does not lead elsewhere.
    put("WORK/MAIN.FTH", "\r\n");
    auto* dir = reinterpret_cast<StringHeader*>(uintptr_t(variable_block(var_dir_string)));
    std::strcpy(reinterpret_cast<char*>(dir + 1), "\\WORK\\");
    dir->length = 6;
    EXPECT_TRUE(kalvo::testing::run_word("load").empty());
    ASSERT_EQ(sys.LoadDepth, 1u);
    EXPECT_STREQ(innermost_load_file()->FileName, "MAIN.FTH");
    LoadPlace place;
    close_all_load_files(place);
    sys.LoadDepth = 0;
}

}  // namespace
