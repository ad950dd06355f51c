#include "platform/named_semaphore.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace platform {
namespace {

sem_t* as_sem(void* handle) {
    return static_cast<sem_t*>(handle);
}

timespec deadline_after(std::chrono::milliseconds timeout) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto total = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) +
                       std::chrono::nanoseconds(timeout);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(total);
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(seconds.count());
    deadline.tv_nsec = static_cast<long>((total - seconds).count());
    return deadline;
}

} // namespace

std::unique_ptr<named_semaphore> named_semaphore::open(const std::string& name, int& error) {
    sem_t* handle = ::sem_open(name.c_str(), O_CREAT, 0600, 0);
    if (handle == SEM_FAILED) {
        error = errno;
        return nullptr;
    }
    return std::unique_ptr<named_semaphore>(new named_semaphore(handle));
}

named_semaphore::~named_semaphore() {
    ::sem_close(as_sem(handle_));
}

bool named_semaphore::post() {
    return ::sem_post(as_sem(handle_)) == 0;
}

bool named_semaphore::wait_for(std::chrono::milliseconds timeout) {
    const timespec deadline = deadline_after(timeout);
    for (;;) {
        if (::sem_clockwait(as_sem(handle_), CLOCK_MONOTONIC, &deadline) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

int named_semaphore::drain() {
    int taken = 0;
    while (::sem_trywait(as_sem(handle_)) == 0) {
        ++taken;
    }
    return taken;
}

bool named_semaphore::remove(const std::string& name) {
    return ::sem_unlink(name.c_str()) == 0;
}

std::string per_user_name(std::string_view base) {
    return std::string(base) + "-" + std::to_string(::geteuid());
}

} // namespace platform
