#include "pdf2office/zip_writer.h"

#include <exception>
#include <zip.h>

namespace pdf2office {

zip_writer::~zip_writer() {
    if (archive_)
        zip_discard(archive_);
}

bool zip_writer::open(const std::filesystem::path& file) {
    int error = 0;
    archive_ = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    return archive_ != nullptr;
}

bool zip_writer::add(const std::string& name, std::string contents) {
    if (!archive_)
        return false;
    contents_.push_back(std::move(contents));
    const auto& data = contents_.back();
    zip_source_t* source = zip_source_buffer(archive_, data.data(), data.size(), 0);
    if (source == nullptr)
        return false;
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

bool zip_writer::close() {
    if (!archive_)
        return false;
    const bool ok = zip_close(archive_) == 0;
    if (!ok)
        zip_discard(archive_);
    archive_ = nullptr;
    contents_.clear();
    return ok;
}

bool write_package(const std::filesystem::path& file, const std::string& kind,
                   const std::function<bool(zip_writer&)>& fill, std::string& error) {
    try {
        zip_writer zip;
        if (!(zip.open(file) && fill(zip) && zip.close())) {
            error = "cannot write the " + kind + " file";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = kind + " writer failed: " + e.what();
        return false;
    }
}

} // namespace pdf2office
