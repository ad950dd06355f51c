#include "convertservice/office_package.h"

#include <cstdint>
#include <memory>
#include <zip.h>

namespace convertservice {
namespace {

constexpr std::uint64_t kMaxUnpacked = 1ULL << 30;
constexpr std::uint64_t kLargePart = 32ULL << 20;
constexpr std::uint64_t kMaxRatio = 100;

struct zip_closer {
    void operator()(zip_t* z) const { zip_discard(z); }
};

} // namespace

std::string oversized_package(const std::filesystem::path& file) {
    int error = 0;
    std::unique_ptr<zip_t, zip_closer> zip(zip_open(file.c_str(), ZIP_RDONLY, &error));
    if (!zip)
        return {};
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    std::uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            (st.valid & (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE)) !=
                (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE))
            continue;
        unpacked += st.size;
        const std::string name = st.valid & ZIP_STAT_NAME ? st.name : "?";
        if (st.size > kLargePart && st.size / kMaxRatio > st.comp_size)
            return "the part " + name + " unpacks to " + std::to_string(st.size >> 20) +
                   " MB from " + std::to_string(st.comp_size >> 10) + " KB";
        if (unpacked > kMaxUnpacked)
            return "the package unpacks to more than 1 GB";
    }
    return {};
}

} // namespace convertservice
