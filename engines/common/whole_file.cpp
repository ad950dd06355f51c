#include "common/whole_file.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <unistd.h>

namespace engine {

std::filesystem::path partial_path(const std::filesystem::path& target) {
    auto partial = target;
    partial += ".part" + std::to_string(::getpid());
    return partial;
}

bool commit_partial(const std::filesystem::path& partial, const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    }
    return !error;
}

bool write_whole_file(const std::filesystem::path& target, std::string_view contents) {
    const auto partial = partial_path(target);
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return commit_partial(partial, target);
}

} // namespace engine
