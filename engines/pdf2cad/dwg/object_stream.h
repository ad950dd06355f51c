#pragma once
// One object of the object data of an R2000 drawing: its data bits (type, size of the data in bits,
// own handle, no extended data, then the common entity or object fields and the object's own
// fields) and its handle references, kept apart while written and joined at the end, where the
// data's bit count is filled in. `finish` gives the object as the file holds it: its size as a
// modular short, the bytes, and their CRC.

#include <cstdint>
#include <string>

#include "dwg_bits/bit_writer.h"

namespace dwg {

using dwg_bits::ref;

// Fixed object type numbers of R2000.
enum class object_type : std::int16_t {
    text = 1,
    block = 4,
    endblk = 5,
    arc = 17,
    circle = 18,
    line = 19,
    solid = 31,
    dictionary = 42,
    block_control = 48,
    block_header = 49,
    layer_control = 50,
    layer = 51,
    style_control = 52,
    style = 53,
    ltype_control = 56,
    ltype = 57,
    view_control = 60,
    ucs_control = 62,
    vport_control = 64,
    appid_control = 66,
    dimstyle_control = 68,
    vp_ent_hdr_control = 70,
    lwpolyline = 77,
    layout = 82,
};

// Where an entity lives: given by its owner's handle, or implied.
enum class space : unsigned { by_owner = 0, paper = 1, model = 2 };

struct entity_links {
    space in = space::model;
    std::uint32_t owner = 0; // with space::by_owner
    std::uint32_t layer = 0;
    std::uint32_t line_type = 0; // 0: the layer's
    std::uint32_t previous = 0;  // 0: none
    std::uint32_t next = 0;
};

class object_stream {
public:
    // A non-graphical object owned by `owner` (0 for none); `reactor`, when not 0, is told of its
    // changes (an owning dictionary).
    static object_stream object(object_type type, std::uint32_t handle, std::uint32_t owner,
                                std::uint32_t reactor = 0);
    // An entity, BYLAYER in colour and line weight, in line type unless `links` names one.
    static object_stream entity(object_type type, std::uint32_t handle, const entity_links& links);

    dwg_bits::bit_writer data;
    dwg_bits::bit_writer handles;

    std::string finish();

private:
    object_stream(object_type type, std::uint32_t handle);
    std::size_t size_position_ = 0;
};

} // namespace dwg
