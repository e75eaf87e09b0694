// The time words on a booted system: the DOS clock words against the host's
// local time, the tick counter against the host's monotonic clock, delay's
// least wait, and rnd's generator against its formula.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <vector>

#include "files/time_words.h"
#include "platform/devices/rtc_timer.h"
#include "tests/support/system_boot.h"

namespace {

using namespace kalvo;
using kalvo::testing::run_word;

class TimeWords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kalvo::testing::boot(); }
};

tm local_now() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    tm local;
    localtime_r(&t.tv_sec, &local);
    return local;
}

int seconds_of_day(int h, int m, int s) { return h * 3600 + m * 60 + s; }

// The host's clock before and after the word: the word's reading lies
// between them (or midnight came in between).
template <class Check>
void around(const char* word, Check check) {
    tm before = local_now();
    std::vector<int32_t> cells = run_word(word);
    tm after = local_now();
    check(cells, before, after);
}

bool between(int value, int from, int to) { return (value >= from && value <= to) || to < from; }

TEST_F(TimeWords, GetDateIsTheHostsLocalDate) {
    around("GetDate", [](const std::vector<int32_t>& c, const tm& b, const tm& a) {
        ASSERT_EQ(c.size(), 4u);
        auto same = [&](const tm& t) {
            return c[0] == t.tm_year + 1900 && c[1] == t.tm_mon + 1 && c[2] == t.tm_mday && c[3] == t.tm_wday;
        };
        EXPECT_TRUE(same(b) || same(a)) << c[0] << "-" << c[1] << "-" << c[2] << " weekday " << c[3];
    });
}

TEST_F(TimeWords, TimeAndDateIsTheHostsLocalClockYearOnTop) {
    around("Time&Date", [](const std::vector<int32_t>& c, const tm& b, const tm& a) {
        ASSERT_EQ(c.size(), 6u);
        int s = seconds_of_day(c[0], c[1], c[2]);
        EXPECT_TRUE(between(s, seconds_of_day(b.tm_hour, b.tm_min, b.tm_sec),
                            seconds_of_day(a.tm_hour, a.tm_min, a.tm_sec)));
        auto same = [&](const tm& t) { return c[3] == t.tm_mday && c[4] == t.tm_mon + 1 && c[5] == t.tm_year + 1900; };
        EXPECT_TRUE(same(b) || same(a));
    });
}

TEST_F(TimeWords, GetTimeHasTheSameClockFieldsInTheOppositeOrder) {
    around("GetTime", [](const std::vector<int32_t>& c, const tm& b, const tm& a) {
        ASSERT_EQ(c.size(), 4u);
        EXPECT_GE(c[0], 0);
        EXPECT_LT(c[0], 100);  // hundredths, deepest
        int s = seconds_of_day(c[3], c[2], c[1]);
        EXPECT_TRUE(between(s, seconds_of_day(b.tm_hour, b.tm_min, b.tm_sec),
                            seconds_of_day(a.tm_hour, a.tm_min, a.tm_sec)));
    });
}

TEST_F(TimeWords, GetTicksCounts1024ASecond) {
    uint64_t us0 = platform::monotonic_us();
    uint32_t t0 = uint32_t(run_word("GetTicks").at(0));
    timespec pause{0, 300 * 1000000};
    nanosleep(&pause, nullptr);
    uint32_t t1 = uint32_t(run_word("GetTicks").at(0));
    uint64_t us1 = platform::monotonic_us();
    // Every tick the clock passed between the two reads, within the host's
    // readings around them.
    double most = double(us1 - us0) * 1024 / 1e6 + 1;
    EXPECT_GE(t1 - t0, 300u * 1024 / 1000);
    EXPECT_LE(double(t1 - t0), most);
}

TEST_F(TimeWords, DelayWaitsAtLeastItsTicks) {
    for (int32_t n : {0, 1, 2, 30, 300}) {
        uint32_t before = platform::rtc_tick_count();
        EXPECT_TRUE(run_word("delay", {n}).empty());
        uint32_t passed = platform::rtc_tick_count() - before;
        EXPECT_GE(passed, uint32_t(n)) << n;
        EXPECT_LT(passed, uint32_t(n) + 1024) << n;  // it ends
    }
}

// A count whose sum with the counter wraps past it waits no tick: delay
// yields once and returns, as for 0. A deadline already missed (a
// negative count) returns at once instead of waiting 48 days.
TEST_F(TimeWords, DelayWhoseTargetWrapsPastTheCounterReturnsAtOnce) {
    run_word("delay", {4});  // the counter is past 1
    uint32_t now = platform::rtc_tick_count();
    for (int32_t n : {-1, -2, int32_t(0u - now)}) {
        uint32_t before = platform::rtc_tick_count();
        EXPECT_TRUE(run_word("delay", {n}).empty());
        EXPECT_LT(platform::rtc_tick_count() - before, 100u) << n;
    }
}

TEST_F(TimeWords, RndFollowsItsGeneratorFromSeedOne) {
    random_seed = 1;
    EXPECT_EQ(run_word("rnd", {1, 6}), std::vector<int32_t>{5});  // seed 22695478, r = 346
    EXPECT_EQ(random_seed, 22695478u);
    struct Range {
        int32_t low, high;
    };
    const Range ranges[] = {{1, 6}, {0, 65535}, {-100, 100}, {7, 7}, {0, 99999}, {10, 5}, {INT32_MIN, INT32_MAX - 1}};
    uint32_t seed = random_seed;
    for (int i = 0; i < 700; ++i) {
        const Range& r = ranges[i % 7];
        seed = seed * random_multiplier + 1;
        uint32_t range = uint32_t(r.high) - uint32_t(r.low) + 1;
        int32_t expected = int32_t((seed >> 16) % range + uint32_t(r.low));
        ASSERT_EQ(run_word("rnd", {r.low, r.high}), std::vector<int32_t>{expected}) << i;
    }
}

}  // namespace
