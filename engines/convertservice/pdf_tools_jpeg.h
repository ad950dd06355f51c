#pragma once
// JPEG streams made smaller without touching their pictures: the same DCT coefficients written
// again with Huffman tables made for them (as jpegtran -optimize does). Thread-safe.

#include <cstddef>
#include <memory>
#include <qpdf/Buffer.hh>

namespace convertservice {

// The grey or colour (1 or 3 component) JPEG in `data` with optimal Huffman tables, as a
// baseline JPEG; null when it is not such a JPEG, cannot be read, would take more than 256 MiB
// of coefficients, or comes out no smaller.
// Markers other than the colour ones (JFIF, Adobe) are left out: PDF readers take colours and
// profiles from the image's dictionary, not from them.
std::shared_ptr<Buffer> optimized_jpeg(const unsigned char* data, std::size_t size);

} // namespace convertservice
