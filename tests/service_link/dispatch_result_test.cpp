#include <condition_variable>
#include <cstring>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "service_link/dispatch_result.h"

namespace {

using namespace std::chrono_literals;

// A dispatcher whose stop can be asked for apart from the join.
class dispatcher : public CDispatchResult {
public:
    using CDispatchResult::request_stop;
};

// Records what reaches one owner; can hold its callback at a gate.
class owner {
public:
    void attach(CDispatchResult& d) {
        d.register_listener(this, [this](S_RPC_RESULT& r) { receive(r); });
    }
    void receive(const S_RPC_RESULT& result) {
        std::unique_lock lock(mutex_);
        results_.push_back(result);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
    }
    void hold() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    bool wait_entered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return entered_; });
    }
    std::vector<S_RPC_RESULT> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return results_.size() >= count; });
        return results_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<S_RPC_RESULT> results_;
    bool held_ = false;
    bool entered_ = false;
};

S_RPC_RESULT result(int task, int kind = kFinalResult, int value = 0) {
    S_RPC_RESULT r;
    r.iKind = kind;
    r.iTaskID = task;
    r.iReturnValue = value;
    return r;
}

TEST(DispatchResult, TaskIdsCountFrom1000) {
    dispatcher d;
    EXPECT_EQ(d.next_task_id(), 1000);
    EXPECT_EQ(d.register_task({}), 1000);
    EXPECT_EQ(d.register_task({}), 1001);
    EXPECT_EQ(d.next_task_id(), 1002);
}

TEST(DispatchResult, TagsAreCopiedAndOnlyOneFinalResultIsDelivered) {
    dispatcher d;
    owner o;
    o.attach(d);
    const int task = d.register_task({&o, 7, 701, false});
    const int sentinel = d.register_task({&o, 9, 0, false});
    d.post_result(result(task, kProgressNotice));
    d.post_result(result(task, kFinalResult, 3));
    d.post_result(result(task, kFinalResult, 4)); // answered twice: dropped
    d.post_result(result(task, 5));               // unknown kind: dropped
    d.post_result(result(0));                     // unreadable body: dropped
    d.post_result(result(sentinel));
    const auto got = o.wait_for(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].iKind, kProgressNotice);
    EXPECT_EQ(got[1].iKind, kFinalResult);
    EXPECT_EQ(got[1].iReturnValue, 3);
    EXPECT_EQ(got[1].iItemIndex, 7);
    EXPECT_EQ(got[1].iGroup, 701);
    EXPECT_EQ(got[2].iTaskID, sentinel);
}

TEST(DispatchResult, CancelledResultsAreDeliveredMarked) {
    dispatcher d;
    owner gate;
    gate.attach(d);
    owner o;
    o.attach(d);
    gate.hold();
    d.post_result(result(d.register_task({&gate, 0, 0, false})));
    ASSERT_TRUE(gate.wait_entered()); // the dispatcher is busy: nothing below is delivered yet
    const int a = d.register_task({&o, 1, 0, false});
    const int b = d.register_task({&o, 7, 0, false});
    const int c = d.register_task({&o, 7, 0, false});
    const int e = d.register_task({&o, 8, 0, false});
    for (const int task : {a, b, c, e}) {
        d.post_result(result(task));
    }
    d.cancel_rpc_task(a);
    d.cancel_rpc_tasks_of_item(7);
    d.cancel_rpc_task(4242); // not pending: nothing happens
    gate.release();
    const auto got = o.wait_for(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].bCancelled);
    EXPECT_TRUE(got[1].bCancelled);
    EXPECT_TRUE(got[2].bCancelled);
    EXPECT_FALSE(got[3].bCancelled);
    // The final results removed the registrations: a late duplicate reaches nobody.
    d.post_result(result(a));
    const int sentinel = d.register_task({&o, 0, 0, false});
    d.post_result(result(sentinel));
    EXPECT_EQ(o.wait_for(5).size(), 5u);
    EXPECT_EQ(o.wait_for(5)[4].iTaskID, sentinel);
}

// The service of connection 5 goes: its tasks still pending are answered once each, with their
// own function and tags, after what it sent before it went; another connection's task is not.
TEST(DispatchResult, AnEndedConnectionAnswersEachOfItsPendingTasksOnceAfterItsLastResults) {
    dispatcher d;
    owner o;
    o.attach(d);
    const int answered = d.register_task({&o, 1, 0, false, RPC_PDF_TO_OTHER, 5});
    const int converting = d.register_task({&o, 2, 0, false, RPC_PDF_TO_OTHER, 5});
    const int counting = d.register_task({&o, 3, 0, false, RPC_PDF_PAGE_COUNT, 5});
    const int cancelled = d.register_task({&o, 4, 702, false, RPC_PDF_OPERATION, 5});
    const int elsewhere = d.register_task({&o, 5, 0, false, RPC_PDF_TO_OTHER, 6});
    d.cancel_rpc_task(cancelled);
    d.post_result(result(converting, kProgressNotice));
    d.post_result(result(answered));
    d.end_connection(5, RPC_SERVICE_ENDED, "gone");
    d.post_result(result(converting));               // too late: already answered
    d.end_connection(5, RPC_SERVICE_ENDED, "again"); // nothing of it is left
    d.post_result(result(elsewhere, kFinalResult, 7));
    const auto got = o.wait_for(6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].iKind, kProgressNotice);
    EXPECT_EQ(got[1].iTaskID, answered);
    EXPECT_EQ(got[1].iReturnValue, 0);
    const std::vector<std::pair<int, int>> ended{{converting, RPC_PDF_TO_OTHER},
                                                 {counting, RPC_PDF_PAGE_COUNT},
                                                 {cancelled, RPC_PDF_OPERATION}};
    for (std::size_t i = 0; i < ended.size(); ++i) {
        const S_RPC_RESULT& r = got[2 + i];
        EXPECT_EQ(r.iTaskID, ended[i].first);
        EXPECT_EQ(r.iFuncID, ended[i].second);
        EXPECT_EQ(r.iKind, kFinalResult);
        EXPECT_EQ(r.iReturnValue, RPC_SERVICE_ENDED);
        EXPECT_EQ(r.strMsg, "gone");
        EXPECT_EQ(r.iItemIndex, static_cast<int>(2 + i));
        EXPECT_EQ(r.bCancelled, r.iTaskID == cancelled);
    }
    EXPECT_EQ(got[4].iGroup, 702);
    EXPECT_EQ(got[5].iTaskID, elsewhere);
    EXPECT_EQ(got[5].iReturnValue, 7);
}

TEST(DispatchResult, OwnersWithoutListenerGetNothingAndCallbacksMayThrowOrCallBack) {
    dispatcher d;
    owner o;
    int stranger = 0;
    d.register_listener(&stranger, [&](S_RPC_RESULT&) -> void { throw std::runtime_error("x"); });
    o.attach(d);
    int nested = 0;
    d.register_listener(&nested, [&](S_RPC_RESULT&) {
        d.cancel_rpc_task(d.register_task({&o, 0, 0, false})); // no deadlock inside a callback
    });
    const int nobody = 5;
    d.post_result(result(d.register_task({&nobody, 0, 0, false})));
    d.post_result(result(d.register_task({&stranger, 0, 0, false})));
    d.post_result(result(d.register_task({&nested, 0, 0, false})));
    const int sentinel = d.register_task({&o, 0, 0, false});
    d.post_result(result(sentinel));
    const auto got = o.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].iTaskID, sentinel);
}

TEST(DispatchResult, UnregisteringWaitsForTheOwnersRunningCallbackAndDropsItsTasks) {
    dispatcher d;
    auto o = std::make_unique<owner>();
    o->attach(d);
    o->hold();
    const void* key = o.get();
    d.post_result(result(d.register_task({key, 0, 0, false})));
    const int later = d.register_task({key, 0, 0, false});
    ASSERT_TRUE(o->wait_entered());
    std::atomic<bool> unregistered{false};
    std::thread t([&] {
        d.unregister_listener(key);
        unregistered = true;
    });
    // The callback is still held, so unregistering cannot have returned.
    EXPECT_FALSE(unregistered);
    o->release();
    t.join();
    o.reset(); // the owner is gone; its pending task must never reach it
    d.post_result(result(later));
    owner other;
    other.attach(d);
    const int sentinel = d.register_task({&other, 0, 0, false});
    d.post_result(result(sentinel));
    EXPECT_EQ(other.wait_for(1).size(), 1u);
}

TEST(DispatchResult, AReRegistrationReplacesTheCallbackOfItsKey) {
    dispatcher d;
    owner first;
    owner second;
    d.register_listener(&first, [&](S_RPC_RESULT& r) { first.receive(r); });
    d.register_listener(&first, [&](S_RPC_RESULT& r) { second.receive(r); });
    d.post_result(result(d.register_task({&first, 0, 0, false})));
    EXPECT_EQ(second.wait_for(1).size(), 1u);
}

TEST(DispatchResult, StoppingWithResultsQueuedDeliversNoMoreAndDoesNotHang) {
    auto d = std::make_unique<dispatcher>();
    owner o;
    o.attach(*d);
    o.hold();
    for (int i = 0; i < 5; ++i) {
        d->post_result(result(d->register_task({&o, 0, 0, false})));
    }
    ASSERT_TRUE(o.wait_entered());
    d->request_stop();
    o.release();
    d.reset();
    EXPECT_EQ(o.wait_for(1).size(), 1u);
}

// Signals when the thread that armed it ends (thread-local objects are destroyed at thread exit,
// after the thread's function has returned).
struct thread_exit_signal {
    std::promise<void>* ended = nullptr;
    ~thread_exit_signal() {
        if (ended != nullptr) {
            ended->set_value();
        }
    }
};

// The dispatcher destroyed from its own callback, its memory reused at once: the dispatcher thread
// finishes the callback and ends without touching the object again.
TEST(DispatchResult, DestroyedFromItsOwnCallbackItsThreadLeavesTheFreedObjectAlone) {
    const auto memory = std::make_unique<unsigned char[]>(sizeof(CDispatchResult));
    auto* d = new (memory.get()) CDispatchResult;
    std::promise<void> thread_ended;
    int key = 0;
    d->register_listener(&key, [&](S_RPC_RESULT&) {
        thread_local thread_exit_signal on_exit;
        on_exit.ended = &thread_ended;
        d->~CDispatchResult();
        std::memset(memory.get(), 0xA5, sizeof(CDispatchResult));
    });
    d->post_result(result(d->register_task({&key, 0, 0, false})));
    ASSERT_EQ(thread_ended.get_future().wait_for(10s), std::future_status::ready)
        << "the dispatcher thread did not end within 10 s";
}

} // namespace
