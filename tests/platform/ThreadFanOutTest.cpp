// The thread fan-out: every item done once whatever the threads, and work beside the caller really
// running beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "platform/ThreadFanOut.h"

TEST(ThreadFanOut, EveryItemIsDoneOnceByThreadsThatShareThem) {
    for (const size_t n : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{10001}}) {
        SCOPED_TRACE(n);
        std::vector<std::atomic<int>> done(n);
        fan_out::Items items(n);
        fan_out::OnThreads(8, [&] {
            for (size_t from, to; items.Next(from, to);)
                for (size_t i = from; i < to; ++i) done[i].fetch_add(1);
        });
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(done[i].load(), 1) << i;
    }
    EXPECT_EQ(fan_out::ThreadsFor(100, 2048, 8), 1u);
    EXPECT_GE(fan_out::ThreadsFor(5000, 2048, 8), 1u);
    EXPECT_LE(fan_out::ThreadsFor(5000, 2048, 8), 8u);
}

// Items made ready while the threads already ask for them: each is handed out once, only once it
// is ready (what the producer wrote for it is there), and the threads end at the close, also when
// the last chunk is short or nothing was ever made ready.
TEST(ThreadFanOut, ArrivingItemsAreDoneOnceAndOnlyOnceReady) {
    for (const size_t n : {size_t{0}, size_t{1}, size_t{700}, size_t{5000}}) {
        SCOPED_TRACE(n);
        std::vector<size_t> made(n);
        std::vector<std::atomic<int>> done(n);
        std::atomic<bool> early{false};
        fan_out::Arrivals arrivals(64);
        std::thread producer([&] {
            for (size_t i = 0; i < n; ++i) {
                made[i] = i + 1;
                if (i % 100 == 99) arrivals.Ready(i + 1);
            }
            arrivals.Ready(n);
            arrivals.Close();
        });
        fan_out::OnThreads(4, [&] {
            for (size_t from, to; arrivals.Next(from, to);)
                for (size_t i = from; i < to; ++i) {
                    if (made[i] != i + 1) early = true;
                    done[i].fetch_add(1);
                }
        });
        producer.join();
        EXPECT_FALSE(early);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(done[i].load(), 1) << i;
    }
}

TEST(ThreadFanOut, AsideWorkRunsBesideTheCaller) {
    std::latch callerWent{1};
    bool workDone = false;
    fan_out::Aside aside;
    // The work can only end once the caller has gone on past Start.
    aside.Start([&] {
        callerWent.wait();
        workDone = true;
    });
    EXPECT_TRUE(aside.Pending());
    callerWent.count_down();
    aside.Wait();
    EXPECT_TRUE(workDone);
    EXPECT_FALSE(aside.Pending());
}
