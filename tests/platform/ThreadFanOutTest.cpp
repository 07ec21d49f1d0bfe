// The thread fan-out: every item done once whatever the threads, and work beside the caller really
// running beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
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
