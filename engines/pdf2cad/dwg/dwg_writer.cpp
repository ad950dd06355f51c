#include "dwg/dwg_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "dwg/entities.h"
#include "dwg/file_sections.h"
#include "dwg/header_section.h"
#include "dwg/table_objects.h"
#include "pdf2cad/drawing_extents.h"
#include "pdf2cad/dxf_writer.h"

namespace dwg {
namespace {

constexpr std::uint16_t kCodePageAnsi936 = 39;

// Fixed handles of the objects every drawing has; layers and entities follow.
enum fixed_handle : std::uint32_t {
    kBlockControl = 1,
    kLayerControl,
    kStyleControl,
    kLtypeControl,
    kViewControl,
    kUcsControl,
    kVportControl,
    kAppidControl,
    kDimstyleControl,
    kVpEntHdrControl,
    kNamedObjects,
    kGroupDictionary,
    kMlinestyleDictionary,
    kLayoutDictionary,
    kPlotsettingsDictionary,
    kLtypeByblock,
    kLtypeBylayer,
    kLtypeContinuous,
    kStandardStyle,
    kModelSpace,
    kModelBlock,
    kModelEndblk,
    kModelLayout,
    kPaperSpace,
    kPaperBlock,
    kPaperEndblk,
    kPaperLayout,
    kLayerZero,
    kFirstFree,
};

struct object_list {
    std::vector<std::pair<std::uint32_t, std::string>> objects; // handle, bytes
    void add(std::uint32_t handle, std::string bytes) {
        objects.emplace_back(handle, std::move(bytes));
    }
};

// One entity of the drawing, in the DXF writer's order.
struct planned_entity {
    enum kind_t { line, lwpolyline, solid, circle, arc, text } kind;
    std::size_t index;
};

std::vector<planned_entity> plan_entities(const pdf2cad::drawing& content) {
    std::vector<planned_entity> out;
    for (std::size_t i = 0; i < content.polylines.size(); ++i) {
        const auto& line = content.polylines[i];
        if (line.points.size() >= 2)
            out.push_back({line.points.size() == 2 && !line.closed ? planned_entity::line
                                                                   : planned_entity::lwpolyline,
                           i});
    }
    for (std::size_t i = 0; i < content.solids.size(); ++i) {
        const auto corners = content.solids[i].corners.size();
        if (corners == 3 || corners == 4)
            out.push_back({planned_entity::solid, i});
    }
    for (std::size_t i = 0; i < content.circles.size(); ++i)
        out.push_back({planned_entity::circle, i});
    for (std::size_t i = 0; i < content.arcs.size(); ++i)
        out.push_back({planned_entity::arc, i});
    for (std::size_t i = 0; i < content.texts.size(); ++i)
        if (!content.texts[i].text.empty())
            out.push_back({planned_entity::text, i});
    return out;
}

std::uint32_t layer_handle(const pdf2cad::drawing& content, int layer) {
    if (layer >= 0 && static_cast<std::size_t>(layer) < content.layers.size())
        return kFirstFree + static_cast<std::uint32_t>(layer);
    return kLayerZero;
}

// The dashed line types follow the layers.
std::uint32_t line_type_handle(const pdf2cad::drawing& content, int type) {
    if (type >= 0 && static_cast<std::size_t>(type) < content.line_types.size())
        return kFirstFree + static_cast<std::uint32_t>(content.layers.size() + type);
    return 0;
}

// The picture of a pattern as the DXF's line type shows it.
std::string pattern_picture(const std::vector<double>& pattern) {
    std::string picture;
    for (const double d : pattern)
        picture += d > 0 ? "__ " : d < 0 ? "  " : ". ";
    return picture;
}

std::string entity_object(const pdf2cad::drawing& content, const planned_entity& e,
                          std::uint32_t handle, entity_links links) {
    switch (e.kind) {
    case planned_entity::line:
    case planned_entity::lwpolyline: {
        const auto& line = content.polylines[e.index];
        links.layer = layer_handle(content, line.layer);
        links.line_type = line_type_handle(content, line.line_type);
        return e.kind == planned_entity::line ? line_entity(handle, line, links)
                                              : lwpolyline_entity(handle, line, links);
    }
    case planned_entity::solid:
        links.layer = layer_handle(content, content.solids[e.index].layer);
        return solid_entity(handle, content.solids[e.index], links);
    case planned_entity::circle:
        links.layer = layer_handle(content, content.circles[e.index].layer);
        links.line_type = line_type_handle(content, content.circles[e.index].line_type);
        return circle_entity(handle, content.circles[e.index], links);
    case planned_entity::arc:
        links.layer = layer_handle(content, content.arcs[e.index].layer);
        links.line_type = line_type_handle(content, content.arcs[e.index].line_type);
        return arc_entity(handle, content.arcs[e.index], links);
    case planned_entity::text:
        break;
    }
    const auto& text = content.texts[e.index];
    links.layer = layer_handle(content, text.layer);
    return text_entity(handle, text, pdf2cad::dxf_text(text.text), kStandardStyle, links);
}

void add_tables(object_list& out, const pdf2cad::drawing& content) {
    std::vector<std::uint32_t> layers{kLayerZero};
    for (std::size_t i = 0; i < content.layers.size(); ++i)
        layers.push_back(kFirstFree + static_cast<std::uint32_t>(i));
    out.add(kBlockControl, control_object(object_type::block_control, kBlockControl, {},
                                          {kModelSpace, kPaperSpace}));
    out.add(kLayerControl, control_object(object_type::layer_control, kLayerControl, layers));
    out.add(kStyleControl,
            control_object(object_type::style_control, kStyleControl, {kStandardStyle}));
    std::vector<std::uint32_t> line_types{kLtypeContinuous};
    for (std::size_t i = 0; i < content.line_types.size(); ++i)
        line_types.push_back(line_type_handle(content, static_cast<int>(i)));
    out.add(kLtypeControl, control_object(object_type::ltype_control, kLtypeControl, line_types,
                                          {kLtypeBylayer, kLtypeByblock}));
    out.add(kViewControl, control_object(object_type::view_control, kViewControl, {}));
    out.add(kUcsControl, control_object(object_type::ucs_control, kUcsControl, {}));
    out.add(kVportControl, control_object(object_type::vport_control, kVportControl, {}));
    out.add(kAppidControl, control_object(object_type::appid_control, kAppidControl, {}));
    out.add(kDimstyleControl, control_object(object_type::dimstyle_control, kDimstyleControl, {}));
    out.add(kVpEntHdrControl,
            control_object(object_type::vp_ent_hdr_control, kVpEntHdrControl, {}));
    out.add(kLtypeByblock, ltype_entry(kLtypeByblock, kLtypeControl, "ByBlock", ""));
    out.add(kLtypeBylayer, ltype_entry(kLtypeBylayer, kLtypeControl, "ByLayer", ""));
    out.add(kLtypeContinuous,
            ltype_entry(kLtypeContinuous, kLtypeControl, "Continuous", "Solid line"));
    for (std::size_t i = 0; i < content.line_types.size(); ++i) {
        const auto& type = content.line_types[i];
        const auto handle = line_type_handle(content, static_cast<int>(i));
        out.add(handle, ltype_entry(handle, kLtypeControl, type.name, pattern_picture(type.pattern),
                                    type.pattern));
    }
    out.add(kStandardStyle,
            style_entry(kStandardStyle, kStyleControl, "Standard", "simsun.ttc", ""));
    out.add(kLayerZero, layer_entry(kLayerZero, kLayerControl, "0", 7, kLtypeContinuous));
    for (std::size_t i = 0; i < content.layers.size(); ++i) {
        const auto& layer = content.layers[i];
        const auto handle = kFirstFree + static_cast<std::uint32_t>(i);
        out.add(handle,
                layer_entry(handle, kLayerControl, layer.name, layer.colour, kLtypeContinuous));
    }
}

void add_dictionaries(object_list& out) {
    out.add(kNamedObjects, dictionary(kNamedObjects, 0,
                                      {{"ACAD_GROUP", kGroupDictionary},
                                       {"ACAD_LAYOUT", kLayoutDictionary},
                                       {"ACAD_MLINESTYLE", kMlinestyleDictionary},
                                       {"ACAD_PLOTSETTINGS", kPlotsettingsDictionary}}));
    out.add(kGroupDictionary, dictionary(kGroupDictionary, kNamedObjects, {}));
    out.add(kMlinestyleDictionary, dictionary(kMlinestyleDictionary, kNamedObjects, {}));
    out.add(kPlotsettingsDictionary, dictionary(kPlotsettingsDictionary, kNamedObjects, {}));
    out.add(kLayoutDictionary, dictionary(kLayoutDictionary, kNamedObjects,
                                          {{"Model", kModelLayout}, {"Layout1", kPaperLayout}}));
}

void add_spaces(object_list& out, const pdf2cad::extents& box, std::uint32_t first,
                std::uint32_t last) {
    out.add(kModelSpace, block_header({kModelSpace, kBlockControl, "*Model_Space", kModelBlock,
                                       kModelEndblk, first, last, kModelLayout}));
    out.add(kModelBlock, block_entity(kModelBlock, "*Model_Space", space::model, kLayerZero));
    out.add(kModelEndblk, endblk_entity(kModelEndblk, space::model, kLayerZero));
    out.add(kPaperSpace, block_header({kPaperSpace, kBlockControl, "*Paper_Space", kPaperBlock,
                                       kPaperEndblk, 0, 0, kPaperLayout}));
    out.add(kPaperBlock, block_entity(kPaperBlock, "*Paper_Space", space::paper, kLayerZero));
    out.add(kPaperEndblk, endblk_entity(kPaperEndblk, space::paper, kLayerZero));
    out.add(kModelLayout, layout_object({kModelLayout,
                                         kLayoutDictionary,
                                         "Model",
                                         0,
                                         kModelSpace,
                                         {box.low.x, box.low.y, box.high.x, box.high.y}}));
    out.add(kPaperLayout,
            layout_object(
                {kPaperLayout, kLayoutDictionary, "Layout1", 1, kPaperSpace, {0, 0, 297, 210}}));
}

std::string random_guid() {
    std::random_device source;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string out = "{";
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out += '-';
        out += "0123456789ABCDEF"[digit(source)];
    }
    return out + "}";
}

header_values header_for(const pdf2cad::extents& box, std::uint32_t seed) {
    header_values v;
    auto& h = v.handles;
    h = {seed,
         kLayerZero,
         kStandardStyle,
         kLtypeBylayer,
         kLtypeByblock,
         kLtypeContinuous,
         kBlockControl,
         kLayerControl,
         kStyleControl,
         kLtypeControl,
         kViewControl,
         kUcsControl,
         kVportControl,
         kAppidControl,
         kDimstyleControl,
         kVpEntHdrControl,
         kGroupDictionary,
         kMlinestyleDictionary,
         kNamedObjects,
         kLayoutDictionary,
         kPlotsettingsDictionary,
         kPaperSpace,
         kModelSpace};
    v.extents_min = {box.low.x, box.low.y, 0};
    v.extents_max = {box.high.x, box.high.y, 0};
    // Julian day number and milliseconds of the day, UTC.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    constexpr std::int64_t kDayMs = 86400000, kJulianDayOfEpoch = 2440588;
    v.julian_day = static_cast<std::int32_t>(kJulianDayOfEpoch + ms / kDayMs);
    v.day_milliseconds = static_cast<std::int32_t>(ms % kDayMs);
    v.fingerprint_guid = random_guid();
    v.version_guid = random_guid();
    return v;
}

} // namespace

std::string write_dwg(const pdf2cad::drawing& content) {
    const auto box = pdf2cad::measure(content);
    const auto planned = plan_entities(content);
    const auto first_entity =
        kFirstFree + static_cast<std::uint32_t>(content.layers.size() + content.line_types.size());
    const auto entity_count = static_cast<std::uint32_t>(planned.size());
    const auto seed = first_entity + entity_count;

    object_list objects;
    add_tables(objects, content);
    add_dictionaries(objects);
    add_spaces(objects, box, entity_count ? first_entity : 0, entity_count ? seed - 1 : 0);
    for (std::uint32_t i = 0; i < entity_count; ++i) {
        const auto handle = first_entity + i;
        entity_links links{space::model, 0, 0, i ? handle - 1 : 0,
                           i + 1 < entity_count ? handle + 1 : 0};
        objects.add(handle, entity_object(content, planned[i], handle, links));
    }
    std::sort(objects.objects.begin(), objects.objects.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string file(kFileHeaderSize, '\0');
    section_locator sections[3];
    const auto header = header_section(header_for(box, seed));
    sections[0] = {static_cast<std::uint32_t>(file.size()),
                   static_cast<std::uint32_t>(header.size())};
    file += header;
    const auto classes = classes_section();
    sections[1] = {static_cast<std::uint32_t>(file.size()),
                   static_cast<std::uint32_t>(classes.size())};
    file += classes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
    positions.reserve(objects.objects.size());
    for (const auto& [handle, bytes] : objects.objects) {
        positions.emplace_back(handle, static_cast<std::uint32_t>(file.size()));
        file += bytes;
    }
    const auto map = object_map(positions);
    sections[2] = {static_cast<std::uint32_t>(file.size()), static_cast<std::uint32_t>(map.size())};
    file += map;
    file +=
        second_header(static_cast<std::uint32_t>(file.size()), sections, kCodePageAnsi936,
                      {seed, kBlockControl, kLayerControl, kStyleControl, kLtypeControl,
                       kViewControl, kUcsControl, kVportControl, kAppidControl, kDimstyleControl,
                       kVpEntHdrControl, kNamedObjects, kMlinestyleDictionary, kGroupDictionary});
    file.replace(0, kFileHeaderSize, file_header(sections, kCodePageAnsi936));
    return file;
}

} // namespace dwg
