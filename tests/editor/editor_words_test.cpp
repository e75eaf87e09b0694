// load hands the main file, buffer 1's, to "load.
#include <gtest/gtest.h>

#include "editor/file_load.h"
#include "editor/file_save.h"
#include "input/load_files.h"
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
    EXPECT_TRUE(kalvo::testing::run_word("load").empty());
    ASSERT_EQ(sys.LoadDepth, 1u);
    EXPECT_STREQ(innermost_load_file()->FileName, "MAIN.FTH");
    LoadPlace place;
    close_all_load_files(place);
    sys.LoadDepth = 0;
}

}  // namespace
