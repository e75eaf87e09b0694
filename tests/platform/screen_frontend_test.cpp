// The ways the screen reaches the host: the stream of text, the screen dump,
// the terminal renderer, and the front end as a whole in a child process.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios/video_bios.h"
#include "platform/frontends/console_frontend.h"
#include "platform/frontends/screen_dump.h"
#include "platform/frontends/screen_render.h"
#include "platform/frontends/screen_stream.h"
#include "platform/process/host_exit.h"
#include "platform/process/memory_map.h"
#include "platform/process/register_image.h"

namespace kalvo::platform {
namespace {

// A file in memory to write into and read back.
class Capture {
public:
    Capture() : fd_(memfd_create("capture", MFD_CLOEXEC)) {}
    ~Capture() { close(fd_); }
    int fd() const { return fd_; }
    std::string text() const {
        std::string s;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(fd_, buf, sizeof buf, at)) > 0; at += n) s.append(buf, size_t(n));
        return s;
    }

private:
    int fd_;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void teletype_all(const std::string& s) {
    for (char c : s) video_teletype(uint8_t(c));
}

class ScreenStream : public testing::Test {
protected:
    void SetUp() override {
        video_init();
        stream_attach(out.fd());
        video_set_hooks(stream_put, nullptr);
    }
    void TearDown() override {
        video_set_hooks(nullptr, nullptr);
        stream_attach(1);
    }
    Capture out;
};

TEST_F(ScreenStream, Conversion) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"ab\r\ncd", "ab\ncd"},        // CR LF is one line feed
        {"x\ry", "xy"},                // a lone CR goes
        {"a\ab", "ab"},                // the bell is not text
        {"ab\bc", "ab\bc"},            // BS passes when it moved the cursor
        {"\bq", "q"},                  // at the left edge it did nothing
        {"\xB3\xDB\x01", "│█☺"},       // CP437 as UTF-8
        {std::string("a\0b", 3), "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        video_init();
        ASSERT_EQ(ftruncate(out.fd(), 0), 0);
        lseek(out.fd(), 0, SEEK_SET);
        teletype_all(c.in);
        stream_flush();
        EXPECT_EQ(out.text(), c.out);
    }
}

TEST_F(ScreenStream, LinesGoOutAtTheirEndAndPartsOnFlush) {
    teletype_all("prompt> ");
    EXPECT_EQ(out.text(), "");
    teletype_all("typed\r\n");
    EXPECT_EQ(out.text(), "prompt> typed\n");
    teletype_all("next");
    console_flush();  // not started: no front end to flush
    stream_flush();
    EXPECT_EQ(out.text(), "prompt> typed\nnext");
}

TEST_F(ScreenStream, LongLinesGoOutWholeWithoutWrapLineFeeds) {
    std::string line(1000, 'x');
    teletype_all(line + "\r\n");
    EXPECT_EQ(out.text(), line + "\n");
}

TEST_F(ScreenStream, WriteStringIsStreamedCellWritesAreNot) {
    uint8_t* s = reinterpret_cast<uint8_t*>(uintptr_t(text_screen_base + 7 * text_page_size));
    std::memcpy(s, "msg\r\n", 5);
    RegImage r;
    r.eax = 0x1301;
    r.ebx = 0x001E;
    r.ecx = 5;
    r.es = uint16_t((text_screen_base + 7 * text_page_size) >> 4);
    video_int10(r);
    r = RegImage();
    r.eax = 0x0941;
    r.ecx = 10;
    video_int10(r);
    stream_flush();
    EXPECT_EQ(out.text(), "msg\n");
}

TEST_F(ScreenStream, QuietLeavesOutTheInteractionAndEndsEachReportsLine) {
    stream_set_quiet(true);
    struct Part {
        ConsoleOutput kind;
        std::string text;
    } parts[] = {
        {ConsoleOutput::interaction, "\r\nKALVO banner\r\n(0) "},
        {ConsoleOutput::program, "25"},
        {ConsoleOutput::interaction, "typed line \r\n(0) "},
        {ConsoleOutput::report, "\r\nStack: empty\r\nmessage"},
        {ConsoleOutput::interaction, "\r\n(0) "},
        {ConsoleOutput::report, "\r\nsecond report"},  // at a line start: no empty line
        {ConsoleOutput::program, "7\r\n"},
        {ConsoleOutput::report, "\r\nthird"},  // the program ended its line itself
        {ConsoleOutput::program, ""},
    };
    for (const Part& p : parts) {
        stream_output_is(p.kind);
        teletype_all(p.text);
    }
    stream_flush();
    stream_output_is(ConsoleOutput::program);
    stream_set_quiet(false);
    EXPECT_EQ(out.text(), "25\nStack: empty\nmessage\nsecond report\n7\nthird\n");
}

TEST_F(ScreenStream, NotQuietShowsEveryKindAsItCame) {
    stream_output_is(ConsoleOutput::interaction);
    teletype_all("(0) ");
    stream_output_is(ConsoleOutput::report);
    teletype_all("\r\nreport");
    stream_output_is(ConsoleOutput::program);
    teletype_all("x");
    stream_flush();
    EXPECT_EQ(out.text(), "(0) \nreportx");
}

class ScreenDump : public testing::Test {
protected:
    void SetUp() override { video_init(); }
    // One file per test and process: ctest runs the tests side by side.
    std::string path = testing::TempDir() + "screen_dump_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(getpid()) + ".txt";
    void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(ScreenDump, RowsInUtf8WithTrailingBlanksThenTheCursor) {
    teletype_all("Hello\r\n\xC4\xC4");
    video_teletype(0x07);
    ASSERT_TRUE(screen_dump_to(path.c_str()));
    std::string want = "Hello" + std::string(75, ' ') + "\n" + "──" + std::string(78, ' ') + "\n";
    for (int row = 2; row < 25; ++row) want += std::string(80, ' ') + "\n";
    want += "cursor 2 1 page 0\n";
    EXPECT_EQ(read_file(path), want);
}

TEST_F(ScreenDump, TheDisplayedPageInItsGeometry) {
    RegImage r;
    r.eax = 0x1112;  // 50 rows
    video_int10(r);
    r.eax = 0x0502;
    video_int10(r);
    teletype_all("two\r\n\n");
    ASSERT_TRUE(screen_dump_to(path.c_str()));
    std::string dump = read_file(path);
    EXPECT_EQ(dump.substr(0, 4), "two ");
    size_t lines = 0;
    for (char c : dump) lines += c == '\n';
    EXPECT_EQ(lines, 51u);
    EXPECT_NE(dump.find("\ncursor 0 2 page 2\n"), std::string::npos);
}

TEST_F(ScreenDump, The132ColumnModeIsDumpedInFull) {
    video_set_mode(0x23);
    teletype_all(std::string(131, '.') + "Z" + "next");
    ASSERT_TRUE(screen_dump_to(path.c_str()));
    std::string dump = read_file(path);
    EXPECT_EQ(dump.substr(0, 133), std::string(131, '.') + "Z\n");
    EXPECT_EQ(dump.substr(133, 5), "next ");
    EXPECT_NE(dump.find("\ncursor 4 1 page 0\n"), std::string::npos);
    video_set_mode(0x03);
}

TEST_F(ScreenDump, UnwritableFileFails) {
    EXPECT_FALSE(screen_dump_to("/nonexistent-directory/dump.txt"));
}

class TerminalRenderer : public testing::Test {
protected:
    std::string render(const uint16_t* cells, int cols, int rows, int cx, int cy, bool visible,
                       bool block = false, bool* wrote = nullptr) {
        EXPECT_EQ(ftruncate(capture.fd(), 0), 0);
        lseek(capture.fd(), 0, SEEK_SET);
        out.fd = capture.fd();
        ScreenFrame f{cells, cols, rows, cx, cy, visible, block};
        bool w = render_frame(f, shadow, out);
        out.flush();
        if (wrote) *wrote = w;
        return capture.text();
    }
    Capture capture;
    TerminalOutput out;
    TerminalShadow shadow;
};

TEST_F(TerminalRenderer, FirstFrameClearsAndDrawsEveryCellThenOnlyChanges) {
    uint16_t cells[6] = {0x1E41, 0x1E42, 0x0720, 0x07B3, 0x0720, 0x4F00};
    EXPECT_EQ(render(cells, 3, 2, 1, 1, true),
              "\x1b[0m\x1b[2J"
              "\x1b[?25l"
              "\x1b[1;1H\x1b[93;44mAB\x1b[37;40m "
              "\x1b[2;1H│ \x1b[97;41m "
              "\x1b[3 q\x1b[2;2H\x1b[?25h");
    bool wrote = true;
    EXPECT_EQ(render(cells, 3, 2, 1, 1, true, false, &wrote), "");
    EXPECT_FALSE(wrote);

    cells[2] = 0x1E43;  // one cell, then the cursor goes back
    EXPECT_EQ(render(cells, 3, 2, 1, 1, true), "\x1b[?25l\x1b[1;3H\x1b[93;44mC\x1b[2;2H\x1b[?25h");
    EXPECT_EQ(render(cells, 3, 2, 2, 0, true, true), "\x1b[1 q\x1b[1;3H");
    EXPECT_EQ(render(cells, 3, 2, 2, 0, false), "\x1b[?25l");

    EXPECT_EQ(render(cells, 2, 2, 0, 0, false).substr(0, 8), "\x1b[0m\x1b[2J") << "a new geometry";
}

TEST_F(TerminalRenderer, ColoursInTheTerminalsOrder) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[37;40m"},  {0x01, "\x1b[34;40m"},  {0x04, "\x1b[31;40m"},
        {0x06, "\x1b[33;40m"},  {0x08, "\x1b[90;40m"},  {0x0F, "\x1b[97;40m"},
        {0x3C, "\x1b[91;46m"},  {0x9E, "\x1b[93;104m"}, {0xF0, "\x1b[30;107m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attr));
        shadow = TerminalShadow();
        uint16_t cell = uint16_t(c.attr << 8 | 'x');
        EXPECT_NE(render(&cell, 1, 1, 0, 0, false).find(std::string(c.sgr) + "x"), std::string::npos);
    }
}

// A terminal smaller than the screen: the part that fits, following the
// cursor, and the last row that says so.
class SmallTerminal : public TerminalRenderer {
protected:
    // A 6x4 screen whose cells name their place: row letter, column digit.
    uint16_t cells[24];
    void SetUp() override {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) cells[y * 6 + x] = uint16_t(0x0700 | (x % 2 ? '0' + x : 'a' + y));
    }
    std::string frame(int cx, int cy, int term_cols, int term_rows, bool visible = true) {
        EXPECT_EQ(ftruncate(capture.fd(), 0), 0);
        lseek(capture.fd(), 0, SEEK_SET);
        out.fd = capture.fd();
        ScreenFrame f{cells, 6, 4, cx, cy, visible, false, term_cols, term_rows};
        render_frame(f, shadow, out);
        out.flush();
        return capture.text();
    }
};

TEST_F(SmallTerminal, ALargerTerminalShowsTheScreenAtItsTopLeft) {
    std::string large = frame(1, 1, 80, 24);
    shadow = TerminalShadow();
    EXPECT_EQ(large, frame(1, 1, 0, 0)) << "as with no size known";
    EXPECT_EQ(large.find("shown"), std::string::npos);
}

TEST_F(SmallTerminal, ShowsWhatFitsAndSaysSoInTheLastRow) {
    // 4 columns and 2 rows of the screen fit above the note row.
    std::string s = frame(0, 0, 4, 3);
    EXPECT_EQ(s,
              "\x1b[0m\x1b[2J"
              "\x1b[?25l"
              "\x1b[3;1H\x1b[0;7m row\x1b[0m"
              "\x1b[1;1H\x1b[37;40ma1a3"
              "\x1b[2;1Hb1b3"
              "\x1b[3 q\x1b[1;1H\x1b[?25h");
    // The whole note where the row is wide enough.
    EXPECT_NE(frame(0, 0, 60, 3).find(" rows 1-2, columns 1-6 of the 6x4 screen shown "), std::string::npos);
}

TEST_F(SmallTerminal, ThePartShownFollowsTheCursor) {
    frame(0, 0, 4, 3);
    // The cursor on the last row and column: rows 3-4 and columns 3-6 show,
    // everything drawn afresh, the cursor at its place in the part.
    std::string s = frame(5, 3, 4, 3);
    EXPECT_EQ(s.substr(0, 8), "\x1b[0m\x1b[2J");
    EXPECT_NE(s.find("\x1b[1;1H\x1b[37;40mc3c5"), std::string::npos) << s;
    EXPECT_NE(s.find("\x1b[2;1Hd3d5"), std::string::npos) << s;
    EXPECT_EQ(s.substr(s.size() - 12), "\x1b[2;4H\x1b[?25h");
    // Within the part the view stays and only the cursor moves.
    EXPECT_EQ(frame(3, 2, 4, 3), "\x1b[1;2H");
    // A hidden cursor moves nothing.
    EXPECT_EQ(frame(0, 0, 4, 3, false), "\x1b[?25l");
}

TEST_F(SmallTerminal, AResizeRedrawsEverything) {
    frame(0, 0, 4, 3);
    EXPECT_EQ(frame(0, 0, 4, 3), "");
    std::string s = frame(0, 0, 5, 3);
    EXPECT_EQ(s.substr(0, 8), "\x1b[0m\x1b[2J");
    EXPECT_NE(s.find("a1a3a"), std::string::npos) << s;
    s = frame(0, 0, 80, 24);  // large enough again: no note
    EXPECT_EQ(s.substr(0, 8), "\x1b[0m\x1b[2J");
    EXPECT_EQ(s.find("shown"), std::string::npos);
    EXPECT_NE(s.find("\x1b[4;1Hd1d3d5"), std::string::npos) << s;
}

TEST_F(SmallTerminal, OneRowLeavesJustTheNote) {
    std::string s = frame(0, 0, 30, 1);
    EXPECT_NE(s.find("\x1b[1;1H\x1b[0;7m no room for the 6x4 screen   \x1b[0m"), std::string::npos) << s;
    EXPECT_EQ(s.find("a1"), std::string::npos);
    EXPECT_EQ(s.find("\x1b[?25h"), std::string::npos) << "no cursor where no row shows";
}

// The 8x8 font's 50 rows: all of them in a terminal tall enough, the part
// with the cursor in one that is not.
TEST_F(TerminalRenderer, FiftyRowsShowWhereTheTerminalIsTallEnough) {
    std::vector<uint16_t> cells(80 * 50, 0x0720);
    cells[49 * 80] = 0x0741;  // 'A' at the start of the last row
    auto draw = [&](int term_rows) {
        EXPECT_EQ(ftruncate(capture.fd(), 0), 0);
        lseek(capture.fd(), 0, SEEK_SET);
        out.fd = capture.fd();
        ScreenFrame f{cells.data(), 80, 50, 1, 49, true, false, 80, term_rows};
        render_frame(f, shadow, out);
        out.flush();
        return capture.text();
    };
    std::string tall = draw(50);
    EXPECT_NE(tall.find("\x1b[50;1HA"), std::string::npos);
    EXPECT_EQ(tall.find("shown"), std::string::npos);
    std::string short_one = draw(25);
    EXPECT_NE(short_one.find("\x1b[24;1HA"), std::string::npos);
    EXPECT_NE(short_one.find(" rows 27-50, columns 1-80 of the 80x50 screen shown "), std::string::npos);
}

// Runs body in a child with stdin from /dev/null and stdout into a capture;
// returns the child's wait status.
template <class Body>
int in_child(const Capture& out, Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out.fd(), 1);
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(ConsoleFrontEnd, StreamRunFlushesAndDumpsOnExit) {
    Capture out;
    std::string dump = testing::TempDir() + "front_end_dump.txt";
    int status = in_child(out, [&] {
        setenv("KALVO_FRONTEND", "stream", 1);
        setenv("KALVO_SCREEN_DUMP", dump.c_str(), 1);
        video_init();
        if (console_start() != FrontEnd::stream) _exit(3);
        teletype_all("ok\r\nno line end");
        host_exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out.text(), "ok\nno line end");
    std::string d = read_file(dump);
    EXPECT_EQ(d.substr(0, 3), "ok ");
    EXPECT_NE(d.find("\ncursor 11 1 page 0\n"), std::string::npos);
}

TEST(ConsoleFrontEnd, TerminalGivenBackWhenASignalEndsTheRun) {
    Capture out;
    int status = in_child(out, [] {
        setenv("KALVO_FRONTEND", "terminal", 1);
        unsetenv("KALVO_SCREEN_DUMP");
        video_init();
        if (console_start() != FrontEnd::terminal) _exit(3);
        teletype_all("last words\r\n");
        console_flush();
        raise(SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    std::string s = out.text();
    EXPECT_EQ(s.substr(0, sizeof terminal_enter_sequence - 1), terminal_enter_sequence);
    size_t leave = s.find(terminal_leave_sequence);
    ASSERT_NE(leave, std::string::npos);
    // After the main screen is back: what the screen showed, as plain text.
    EXPECT_EQ(s.substr(leave + sizeof terminal_leave_sequence - 1), "last words\r\n");
}

}  // namespace
}  // namespace kalvo::platform
