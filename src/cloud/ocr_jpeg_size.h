#pragma once
// The pixel size of a JPEG file, read from its frame header. Pure functions; any thread; never
// throw.

#include <optional>
#include <string>
#include <string_view>

namespace cloud {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// The size of the JPEG held in `bytes`: it must start with the start-of-image marker, reach a
// frame header with a non-zero width and height through well-formed segments, and end with the
// end-of-image marker (a cut-off file is refused). Nothing otherwise.
std::optional<ImageSize> jpeg_size(std::string_view bytes);

// The same for the file at the GBK path `path`; nothing when it cannot be read.
std::optional<ImageSize> jpeg_file_size(const std::string& path);

} // namespace cloud
