// An executable whose application was cut short or changed is refused with
// a message and status 1, never run and never a crash, wherever the damage
// lies: in the appended parts or in the fields of the configuration block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/saved_application.h"

namespace {

using kalvo::testing::read_file;
using kalvo::testing::run_program;
using kalvo::testing::SavedApplication;

// Where the parts lie in the saved file.
struct Layout {
    // Byte offsets into the saved file: the executable fills 0 up to S, the code S up to S + C,
    // and the records, the values and the end mark follow.
    size_t executable;  // S
    size_t code;        // C
    size_t block;       // the marker's offset
};

// The name serves both as the damaged file's name on the drive and as the test's suffix, so it
// must be unique and hold only characters that googletest accepts there.
struct Damage {
    const char* name;
    std::function<void(std::string&, const Layout&)> apply;
};

// The last argument is a mask, not a bit number: 0x20 toggles bit 5 of the byte.
void flip(std::string& bytes, size_t at, uint8_t bit) { bytes[at] = char(uint8_t(bytes[at]) ^ bit); }

// Fields are little-endian, so the byte chosen sets the size of the change: block + 32 + 2 with
// 0x01 alters the code base by 0x10000, block + 36 + 3 with 0x40 the block size by 0x40000000. The
// end mark is the last 4 bytes, so cutting 9 also takes 5 bytes of the values, and size - 5 is the
// last byte before the mark.
const Damage damages[] = {
    {"CutByOneByte", [](std::string& b, const Layout&) { b.pop_back(); }},
    {"CutInTheValues", [](std::string& b, const Layout&) { b.resize(b.size() - 9); }},
    {"CutInTheCode", [](std::string& b, const Layout& l) { b.resize(l.executable + l.code / 2); }},
    {"CutToTheExecutable", [](std::string& b, const Layout& l) { b.resize(l.executable); }},
    {"OneByteMore", [](std::string& b, const Layout&) { b.push_back(0); }},
    {"FlippedInTheCode", [](std::string& b, const Layout& l) { flip(b, l.executable + 3, 0x01); }},
    {"FlippedInTheRecords", [](std::string& b, const Layout& l) { flip(b, l.executable + l.code + 7, 0x20); }},
    {"FlippedInAValue", [](std::string& b, const Layout&) { flip(b, b.size() - 5, 0x01); }},
    {"FlippedInTheEndMark", [](std::string& b, const Layout&) { flip(b, b.size() - 1, 0x80); }},
    {"FlippedInTheEntryOffset", [](std::string& b, const Layout& l) { flip(b, l.block + 12, 0x04); }},
    {"FlippedInTheImageSize", [](std::string& b, const Layout& l) { flip(b, l.block + 16, 0x04); }},
    {"FlippedInTheCodeSize", [](std::string& b, const Layout& l) { flip(b, l.block + 20, 0x04); }},
    {"FlippedInTheDirectorySize", [](std::string& b, const Layout& l) { flip(b, l.block + 28, 0x10); }},
    {"FlippedInTheCodeBase", [](std::string& b, const Layout& l) { flip(b, l.block + 32 + 2, 0x01); }},
    {"FlippedInTheBlockSize", [](std::string& b, const Layout& l) { flip(b, l.block + 36 + 3, 0x40); }},
    {"FlippedInTheChecksum", [](std::string& b, const Layout& l) { flip(b, l.block + 44, 0x01); }},
    {"FlippedInTheDrive", [](std::string& b, const Layout& l) { flip(b, l.block + 49, 0x02); }},
};

class DamagedApplication : public ::testing::TestWithParam<Damage> {
protected:
    // One application for all the cases: variables with values, code and a
    // dynamic variable's record.
    static SavedApplication* app;
    // Saving happens once; each case then damages its own copy of the file's bytes, so the cases
    // stay independent of their order.
    static void SetUpTestSuite() {
        app = new SavedApplication(KALVO_BIN,
                                   "variable a 5 a ! variable b 6 b !\n"
                                   ": cell build> 1 allot drop does> ; dynamic cell d\n"
                                   ": main a @ b @ + . ;");
    }
    static void TearDownTestSuite() { delete app; }
};
SavedApplication* DamagedApplication::app = nullptr;

TEST_P(DamagedApplication, IsRefusedWithAMessage) {
    // 5 + 6 from the two saved variables; without this check a refusal could come from a bad save
    // instead of the damage.
    ASSERT_EQ(app->run().output, "11") << "the undamaged application";
    std::string bytes = read_file(app->path);
    Layout l{read_file(KALVO_BIN).size(), 0, bytes.find("ZuMaKRTB")};
    // Only 4 bytes are stored; code was set to 0 above, so the upper half of a wider size_t stays
    // zero.
    std::memcpy(&l.code, bytes.data() + l.block + 20, 4);
    GetParam().apply(bytes, l);
    std::string damaged = app->drive + "/" + GetParam().name;
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is run.
    std::ofstream(damaged, std::ios::binary) << bytes;
    chmod(damaged.c_str(), 0755);
    auto run = run_program(damaged, {}, {"KALVO_DRIVE="});
    // The whole output is compared, so anything main printed before the refusal would fail the
    // case too.
    EXPECT_EQ(run.output, "\nThe application in this executable is damaged or truncated.\n");
    EXPECT_EQ(run.status, 1);
    std::remove(damaged.c_str());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedApplication, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
