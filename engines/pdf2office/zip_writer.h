#pragma once
// A zip archive written with libzip, for the OOXML packages.

#include <deque>
#include <filesystem>
#include <string>

struct zip;

namespace pdf2office {

class zip_writer {
public:
    zip_writer() = default;
    ~zip_writer(); // discards an archive that was not closed
    zip_writer(const zip_writer&) = delete;
    zip_writer& operator=(const zip_writer&) = delete;

    // Creates (or truncates) the archive file. False on failure.
    bool open(const std::filesystem::path& file);
    // Adds a deflated member; the contents are kept until close. False on failure.
    bool add(const std::string& name, std::string contents);
    // Writes the archive. False when it could not be written completely.
    bool close();

private:
    ::zip* archive_ = nullptr;
    std::deque<std::string> contents_; // libzip reads the buffers at close
};

} // namespace pdf2office
