#pragma once
// The non-graphical objects of an R2000 drawing: table control objects and the table entries this
// writer uses (line types, text styles, layers, block records), dictionaries, and layouts. Each
// function gives the finished object (see object_stream).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dwg/object_stream.h"

namespace dwg {

// A table control object and the handles of its entries; `extra` are owned entries not counted
// (the model and paper space block records, the BYLAYER and BYBLOCK line types).
std::string control_object(object_type type, std::uint32_t handle,
                           const std::vector<std::uint32_t>& entries,
                           const std::vector<std::uint32_t>& extra = {});

// A line type: without dashes (BYLAYER, BYBLOCK, CONTINUOUS) or with a pattern in drawing units,
// dashes positive, gaps negative, dots 0, as the DXF writes it.
std::string ltype_entry(std::uint32_t handle, std::uint32_t control, const std::string& name,
                        const std::string& description, const std::vector<double>& pattern = {});

// A text style of a TrueType font file (or a shape font with a big font for Asian text).
std::string style_entry(std::uint32_t handle, std::uint32_t control, const std::string& name,
                        const std::string& font, const std::string& big_font);

std::string layer_entry(std::uint32_t handle, std::uint32_t control, const std::string& name,
                        int colour, std::uint32_t line_type);

struct block_record {
    std::uint32_t handle = 0;
    std::uint32_t control = 0;
    std::string name;
    std::uint32_t block = 0;  // its BLOCK entity
    std::uint32_t endblk = 0; // its ENDBLK entity
    std::uint32_t first_entity = 0;
    std::uint32_t last_entity = 0;
    std::uint32_t layout = 0;
};
std::string block_header(const block_record& record);

// BLOCK and ENDBLK of a space's block record.
std::string block_entity(std::uint32_t handle, const std::string& name, space in,
                         std::uint32_t layer);
std::string endblk_entity(std::uint32_t handle, space in, std::uint32_t layer);

// Entries are names and the handles of the objects they own.
std::string dictionary(std::uint32_t handle, std::uint32_t owner,
                       const std::vector<std::pair<std::string, std::uint32_t>>& entries);

struct layout_record {
    std::uint32_t handle = 0;
    std::uint32_t dictionary = 0;
    std::string name;
    int tab_order = 0;
    std::uint32_t block_record = 0;
    double extents[4] = {0, 0, 0, 0}; // min x, min y, max x, max y
};
std::string layout_object(const layout_record& layout);

} // namespace dwg
