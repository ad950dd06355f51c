#pragma once
// The skin's files (layouts and images) as packed into the executable: a read-only map from a
// path relative to the skin folder ("dlg/hintDlg.xml") to the file's bytes. Thread-safe once made.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

class skin_archive {
public:
    skin_archive() = default;
    // The views must outlive the archive (the packed skin's are static data).
    void add(std::string_view path, std::string_view bytes);
    std::optional<std::string_view> find(std::string_view path) const;
    std::size_t size() const { return files_.size(); }

private:
    std::map<std::string, std::string_view, std::less<>> files_;
};

// The skin packed into this executable at build time (library kalpora::skin); empty when the build
// found no skin files.
std::shared_ptr<const skin_archive> packed_skin();

} // namespace toolkit
