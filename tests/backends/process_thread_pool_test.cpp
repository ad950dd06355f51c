#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "backends/helper_process.h"
#include "backends/process_thread_pool.h"
#include "helper_gates.h"
#include "platform/child_process.h"

namespace {

using backends::CProcessThreadPool;
using backends::HelperResult;
using backends_test::helper_gates;
using backends_test::result_log;
using backends_test::test_helper_path;
using namespace std::chrono_literals;

// A pool task as a tab makes it: run the job's helper, then hand the result over.
backends::process_task helper_task(CProcessThreadPool& pool, result_log& log, int job) {
    return {[&pool, &log, job] {
                log.add(job, backends::run_child_process(pool, job, test_helper_path(),
                                                         {std::to_string(job)}));
            },
            job};
}

bool process_gone(pid_t pid) {
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

TEST(ProcessThreadPool, SingleThreadRunsJobsInQueueOrderAndSkipsACancelledOne) {
    helper_gates gates;
    result_log log;
    CProcessThreadPool pool(1);
    for (int job = 1; job <= 4; ++job) {
        gates.add_gate(std::to_string(job));
        pool.add_task(helper_task(pool, log, job));
    }
    const auto first = gates.next_start();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tag, "1");
    pool.cancel_task(3); // still queued: dropped without a process
    gates.release("1", 0);
    for (const char* expected : {"2", "4"}) {
        const auto next = gates.next_start();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->tag, expected);
        gates.release(next->tag, 0);
    }
    ASSERT_TRUE(log.wait_for(3));
    const auto results = log.results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].first, 1);
    EXPECT_EQ(results[1].first, 2);
    EXPECT_EQ(results[2].first, 4);
    for (const auto& [job, result] : results)
        EXPECT_TRUE(result.succeeded()) << job;
}

TEST(ProcessThreadPool, RunsAtMostPoolSizeHelpersAtOnce) {
    helper_gates gates;
    result_log log;
    CProcessThreadPool pool(2);
    constexpr int jobs = 5;
    for (int job = 1; job <= jobs; ++job) {
        gates.add_gate(std::to_string(job));
        pool.add_task(helper_task(pool, log, job));
    }
    // Each helper reports how many helpers had been released when it started: the k-th start
    // after r releases means k - r helpers were running at once.
    int most = 0;
    std::deque<std::string> running;
    for (int started = 1; started <= jobs; ++started) {
        const auto next = gates.next_start();
        ASSERT_TRUE(next);
        most = std::max(most, started - next->releases_before);
        running.push_back(next->tag);
        if (running.size() == 2 || started == jobs) {
            gates.release(running.front(), 0);
            running.pop_front();
        }
    }
    for (const auto& tag : running)
        gates.release(tag, 0);
    ASSERT_TRUE(log.wait_for(jobs));
    EXPECT_EQ(most, 2);
}

TEST(ProcessThreadPool, CancelKillsARunningHelperAndDeliversNoResult) {
    helper_gates gates;
    result_log log;
    CProcessThreadPool pool(2);
    gates.add_gate("7");
    gates.add_gate("8");
    pool.add_task(helper_task(pool, log, 7));
    pool.add_task(helper_task(pool, log, 8));
    std::map<std::string, pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        const auto started = gates.next_start();
        ASSERT_TRUE(started);
        pids[started->tag] = started->pid;
    }
    pool.cancel_task(7);
    ASSERT_TRUE(log.wait_for(1));
    EXPECT_TRUE(log.result_of(7)->cancelled());
    EXPECT_TRUE(process_gone(pids["7"]));

    gates.release("8", 3); // the other job goes on and fails on its own
    ASSERT_TRUE(log.wait_for(2));
    const auto other = log.result_of(8);
    EXPECT_EQ(other->how, HelperResult::Outcome::exited);
    EXPECT_EQ(other->exit_code, 3);
    pool.cancel_task(8); // finished: nothing left to cancel
    pool.cancel_task(42);
}

TEST(ProcessThreadPool, ACancelledHelperLeavesNoTemporaryOutputBehind) {
    helper_gates gates;
    result_log log;
    test_support::temp_dir out;
    CProcessThreadPool pool(1);
    gates.add_gate("9");
    const std::string output = out.gbk() + "report.docx";
    pool.add_task(
        {[&] {
             log.add(9, backends::run_child_process(pool, 9, test_helper_path(), {"9", output}));
         },
         9});
    const auto started = gates.next_start();
    ASSERT_TRUE(started);
    // What the helper's writers had begun, and what is not theirs to lose.
    const std::string own = ".part" + std::to_string(started->pid);
    const std::vector<std::string> removed = {"report.docx" + own, "report.docx" + own + ".2",
                                              "page-1.png" + own};
    const std::vector<std::string> kept = {"report.docx", "report.docx" + own + "1",
                                           "other.docx.part1"};
    for (const auto& name : removed)
        out.write(name, "x");
    for (const auto& name : kept)
        out.write(name, "x");

    pool.cancel_task(9);
    ASSERT_TRUE(log.wait_for(1));
    EXPECT_TRUE(log.result_of(9)->cancelled());
    for (const auto& name : removed)
        EXPECT_FALSE(std::filesystem::exists(out.path() / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(std::filesystem::exists(out.path() / name)) << name;
}

TEST(ProcessThreadPool, StopKillsRunningHelpersJoinsWorkersAndDropsQueuedTasks) {
    helper_gates gates;
    result_log log;
    auto pool = std::make_unique<CProcessThreadPool>(2);
    for (int job = 1; job <= 3; ++job) {
        gates.add_gate(std::to_string(job));
        pool->add_task(helper_task(*pool, log, job));
    }
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        const auto started = gates.next_start();
        ASSERT_TRUE(started);
        pids.push_back(started->pid);
    }
    pool->stop();
    EXPECT_FALSE(pool->running());
    const auto results = log.results(); // complete: every worker has been joined
    ASSERT_EQ(results.size(), 2u) << "the queued third job must never run";
    for (const auto& [job, result] : results)
        EXPECT_TRUE(result.cancelled()) << job;
    for (const pid_t pid : pids)
        EXPECT_TRUE(process_gone(pid)) << "helper " << pid << " left behind";
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child was left unreaped";

    pool->stop(); // idempotent
    EXPECT_EQ(pool->start(), 0) << "no restart after stop";
    pool->add_task(helper_task(*pool, log, 9));
    pool.reset(); // the destructor stops again without running the new task
    EXPECT_EQ(log.results().size(), 2u);
}

TEST(ProcessThreadPool, ATaskThatThrowsDoesNotStopItsWorker) {
    result_log log;
    CProcessThreadPool pool(1);
    pool.add_task({[] { throw std::runtime_error("task failed"); }, 1});
    pool.add_task({[] { throw 5; }, 2});
    pool.add_task({[&log] { log.add(3, {}); }, 3});
    ASSERT_TRUE(log.wait_for(1));
    EXPECT_EQ(log.results().front().first, 3);
}

TEST(ProcessThreadPool, RegistryIgnoresLateStepsOfACancelledLaunch) {
    CProcessThreadPool pool(1);
    const auto first = pool.register_child(5);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(pool.register_child(5), 0u) << "an existing registration is kept";

    pool.cancel_task(5); // between registration and start: nothing to kill yet
    auto child = platform::child_process::start("/bin/sh", {"-c", "exit 0"});
    EXPECT_FALSE(pool.set_child(5, first, child)) << "the launcher must end the child itself";
    child->wait();

    const auto second = pool.register_child(5); // the job is started again
    ASSERT_NE(second, 0u);
    pool.remove_child(5, first); // a stale ticket must not drop the new registration
    EXPECT_EQ(pool.register_child(5), 0u);
    pool.remove_child(5, second);
    EXPECT_NE(pool.register_child(5), 0u);

    pool.stop();
    EXPECT_EQ(pool.register_child(6), 0u) << "nothing starts after stop";
}

// Signals when the thread that armed it ends (thread-local objects are destroyed at thread exit,
// after the thread's function has returned).
struct thread_exit_signal {
    std::promise<void>* ended = nullptr;
    ~thread_exit_signal() {
        if (ended != nullptr)
            ended->set_value();
    }
};

// A pool destroyed by one of its own tasks, its memory reused at once: the worker finishes the
// task and ends without touching the pool again.
TEST(ProcessThreadPool, DestroyedByItsOwnTaskItsWorkerLeavesTheFreedPoolAlone) {
    const auto memory = std::make_unique<unsigned char[]>(sizeof(CProcessThreadPool));
    auto* pool = new (memory.get()) CProcessThreadPool(2);
    std::promise<void> worker_ended;
    pool->add_task({[&] {
                        thread_local thread_exit_signal on_exit;
                        on_exit.ended = &worker_ended;
                        pool->~CProcessThreadPool();
                        std::memset(memory.get(), 0xA5, sizeof(CProcessThreadPool));
                    },
                    1});
    ASSERT_EQ(worker_ended.get_future().wait_for(10s), std::future_status::ready)
        << "the worker did not end within 10 s";
}

} // namespace
