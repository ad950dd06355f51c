#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/named_semaphore.h"

namespace {

using namespace std::chrono_literals;
using platform::named_semaphore;

std::string unique_name() {
    static int counter = 0;
    return "/kalpora-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

TEST(NamedSemaphore, PostFromAnotherHandleWakesTheWaiter) {
    const auto name = unique_name();
    int error = 0;
    auto waiter = named_semaphore::open(name, error);
    auto poster = named_semaphore::open(name, error);
    ASSERT_TRUE(waiter && poster) << error;
    std::thread post([&] { poster->post(); });
    EXPECT_TRUE(waiter->wait_for(10s));
    post.join();
    EXPECT_FALSE(waiter->wait_for(0ms)); // one post, one wake
    named_semaphore::remove(name);
}

TEST(NamedSemaphore, WaitTimesOutAfterRoughlyItsTimeout) {
    const auto name = unique_name();
    int error = 0;
    auto semaphore = named_semaphore::open(name, error);
    ASSERT_TRUE(semaphore);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore->wait_for(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    named_semaphore::remove(name);
}

TEST(NamedSemaphore, DrainTakesLeftoverSignals) {
    const auto name = unique_name();
    int error = 0;
    auto semaphore = named_semaphore::open(name, error);
    semaphore->post();
    semaphore->post();
    EXPECT_EQ(semaphore->drain(), 2);
    EXPECT_FALSE(semaphore->wait_for(0ms));
    named_semaphore::remove(name);
}

TEST(NamedSemaphore, PerUserNameAppendsTheUserId) {
    EXPECT_EQ(platform::per_user_name("/aspose-service-20210205"),
              "/aspose-service-20210205-" + std::to_string(::geteuid()));
}

TEST(NamedSemaphore, BadNameFails) {
    int error = 0;
    EXPECT_FALSE(named_semaphore::open("/a/b", error));
    EXPECT_NE(error, 0);
}

} // namespace
