#include "toolkit/skin_archive.h"

namespace toolkit {
namespace {

// Both "dlg/x.xml" and "dlg\x.xml" name the same file.
std::string normalise(std::string_view path) {
    std::string key(path);
    for (auto& c : key)
        if (c == '\\')
            c = '/';
    while (key.starts_with("./"))
        key.erase(0, 2);
    return key;
}

} // namespace

void skin_archive::add(std::string_view path, std::string_view bytes) {
    files_[normalise(path)] = bytes;
}

std::optional<std::string_view> skin_archive::find(std::string_view path) const {
    auto it = files_.find(normalise(path));
    if (it == files_.end())
        return std::nullopt;
    return it->second;
}

} // namespace toolkit
