#pragma once
// The frame of an R2000 file around its objects: the file header with its section locators, the
// classes section, the object map and the second file header at the end.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dwg {

struct section_locator {
    std::uint32_t seeker = 0; // where the section starts in the file
    std::uint32_t size = 0;
};

// Header, classes and object map, in that order.
constexpr std::size_t kFileHeaderSize = 0x19 + 3 * 9 + 2 + 16;
std::string file_header(const section_locator (&sections)[3], std::uint16_t code_page);

std::string classes_section();

// Handles with the file positions of their objects, in increasing handle order.
std::string object_map(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& positions);

// The handles the second file header repeats, in its order: the handle seed, the ten table
// controls (block, layer, style, line type, view, UCS, view port, application, dimension style,
// view port entity header), then the named object, multiline style and group dictionaries.
using second_header_handles = std::array<std::uint32_t, 14>;

// The second file header, a copy of the file header's locators and of the drawing's main handles
// that a reader finds by its start sentinel after the object map; `address` is where it starts.
std::string second_header(std::uint32_t address, const section_locator (&sections)[3],
                          std::uint16_t code_page, const second_header_handles& handles);

} // namespace dwg
