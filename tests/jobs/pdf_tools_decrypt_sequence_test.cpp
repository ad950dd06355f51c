// The decrypt sequence: one file at a time, and never a wait for a job that cannot end.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/pdf_tools_decrypt_sequence.h"

namespace {

using namespace std::chrono_literals;

// What the walk did, seen from the test's thread; every wait has its own deadline.
class walk_record {
public:
    jobs::DecryptSequence::start_function starter(std::vector<int> startable) {
        return [this, startable](int index) {
            const std::lock_guard lock(mutex_);
            asked_.push_back(index);
            changed_.notify_all();
            return std::find(startable.begin(), startable.end(), index) != startable.end();
        };
    }
    jobs::DecryptSequence::end_function ender() {
        return [this](const std::vector<int>& started) {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            started_ = started;
            changed_.notify_all();
        };
    }
    // The indexes the walk has asked to start once it has asked for `count` (or time ran out).
    std::vector<int> asked_when(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [&] { return asked_.size() >= count; });
        return asked_;
    }
    std::vector<int> asked() {
        const std::lock_guard lock(mutex_);
        return asked_;
    }
    bool wait_end() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return ended_; });
    }
    bool ended() {
        const std::lock_guard lock(mutex_);
        return ended_;
    }
    std::vector<int> started() {
        const std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> asked_;
    std::vector<int> started_;
    bool ended_ = false;
};

TEST(DecryptSequence, StartsTheNextFileOnlyWhenTheLastHasEnded) {
    walk_record record;
    jobs::DecryptSequence sequence;
    ASSERT_TRUE(sequence.run({3, 5, 8}, record.starter({3, 5, 8}), record.ender()));
    EXPECT_EQ(record.asked_when(1), std::vector<int>{3});
    EXPECT_FALSE(sequence.run({1}, record.starter({1}), record.ender())) << "one walk at a time";

    sequence.job_ended(5); // another file's job: the walk goes on waiting for 3
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(record.asked(), std::vector<int>{3});

    sequence.job_ended(3);
    EXPECT_EQ(record.asked_when(2), (std::vector<int>{3, 5}));
    sequence.job_ended(5);
    EXPECT_EQ(record.asked_when(3), (std::vector<int>{3, 5, 8}));
    EXPECT_FALSE(record.ended());
    sequence.job_ended(8);
    ASSERT_TRUE(record.wait_end()) << "the walk did not end after the last file";
    EXPECT_EQ(record.started(), (std::vector<int>{3, 5, 8}));
}

TEST(DecryptSequence, AFileThatDoesNotStartIsPassedOver) {
    walk_record record;
    jobs::DecryptSequence sequence;
    // 1 is damaged and 2 unticked: neither starts, so nothing is waited for them.
    ASSERT_TRUE(sequence.run({1, 2, 4}, record.starter({4}), record.ender()));
    EXPECT_EQ(record.asked_when(3), (std::vector<int>{1, 2, 4}));
    sequence.job_ended(4);
    ASSERT_TRUE(record.wait_end()) << "the walk waited for a file that never started";
    EXPECT_EQ(record.started(), std::vector<int>{4});
}

TEST(DecryptSequence, AnEndBeforeTheWaitIsKept) {
    walk_record record;
    jobs::DecryptSequence sequence;
    // The result arrives before the walk begins to wait (here: inside the start itself).
    auto instant = [&](int index) {
        record.starter({index})(index);
        sequence.job_ended(index);
        return true;
    };
    ASSERT_TRUE(sequence.run({1, 2}, instant, record.ender()));
    ASSERT_TRUE(record.wait_end()) << "an end that came early was lost";
    EXPECT_EQ(record.started(), (std::vector<int>{1, 2}));
    // A finished walk makes room for the next.
    walk_record again;
    ASSERT_TRUE(sequence.run({7}, again.starter({}), again.ender()));
    EXPECT_TRUE(again.wait_end());
}

TEST(DecryptSequence, StopEndsAWaitingWalkWithoutItsEnd) {
    walk_record record;
    jobs::DecryptSequence sequence;
    ASSERT_TRUE(sequence.run({1, 2}, record.starter({1, 2}), record.ender()));
    EXPECT_EQ(record.asked_when(1), std::vector<int>{1});
    sequence.stop(); // joins: returns only once the walk has gone
    EXPECT_FALSE(sequence.running());
    EXPECT_FALSE(record.ended());
    EXPECT_EQ(record.asked(), std::vector<int>{1});
}

} // namespace
