#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

class fd_guard {
public:
    explicit fd_guard(int fd) : fd_(fd) {}
    ~fd_guard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether any process holds a record lock (classic POSIX or open-file-description) that would
// stop us from writing the whole file.
bool has_record_lock(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        return false;
    }
    return probe.l_type != F_UNLCK;
}

// Whether another open file holds a flock(2) lock; ours is dropped again at once.
bool has_whole_file_lock(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK;
    }
    ::flock(fd, LOCK_UN);
    return false;
}

bool has_office_lock_file(const std::filesystem::path& file) {
    const auto lock_file = file.parent_path() / (".~lock." + file.filename().string() + "#");
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(lock_file, error));
}

} // namespace

bool is_file_locked(const std::filesystem::path& file) {
    const fd_guard fd(::open(file.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return true;
    }
    return has_record_lock(fd.get()) || has_whole_file_lock(fd.get()) || has_office_lock_file(file);
}

} // namespace platform
