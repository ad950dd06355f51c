#include "sample_pdf.h"

#include <zip.h>

namespace pdf2office_test {

void ruled_table(engines_test::page_content& page,
                 const std::array<std::array<std::string, 3>, 2>& rows) {
    for (double y : {300.0, 320.0, 340.0, 360.0})
        page.hline(72, 372, y);
    page.vline(72, 300, 360).vline(272, 300, 360).vline(372, 300, 360).vline(172, 320, 360);
    page.text(80, 305, 10, "Region", "F2").text(280, 305, 10, "Total", "F2");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 3; ++c)
            page.text(80 + 100.0 * static_cast<double>(c), 325 + 20.0 * static_cast<double>(r), 10,
                      rows[r][c]);
}

std::string zip_member(const std::filesystem::path& archive, const std::string& name) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr)
        return {};
    std::string out;
    zip_stat_t stat;
    if (zip_stat(z, name.c_str(), 0, &stat) == 0) {
        if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
            out.resize(stat.size);
            if (zip_fread(f, out.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                out.clear();
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

std::vector<std::string> zip_names(const std::filesystem::path& archive) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (z == nullptr)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.emplace_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_close(z);
    return names;
}

size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace pdf2office_test
