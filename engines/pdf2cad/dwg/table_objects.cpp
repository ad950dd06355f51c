#include "dwg/table_objects.h"

#include <cmath>

namespace dwg {
namespace {

// What every table entry starts with: its name, not xref-dependent.
void entry_head(object_stream& o, const std::string& name) {
    o.data.text(name);
    o.data.b(false); // referenced flag (64)
    o.data.bs(0);    // xref index + 1
    o.data.b(false); // xref dependent
}

void no_xref_block(object_stream& o) {
    o.handles.handle(ref::hard_pointer, 0);
}

} // namespace

std::string control_object(object_type type, std::uint32_t handle,
                           const std::vector<std::uint32_t>& entries,
                           const std::vector<std::uint32_t>& extra) {
    auto o = object_stream::object(type, handle, 0);
    o.data.bl(static_cast<std::int32_t>(entries.size()));
    if (type == object_type::dimstyle_control)
        o.data.rc(0); // no further dimension style handles
    for (const auto entry : entries)
        o.handles.handle(ref::soft_owner, entry);
    for (const auto entry : extra)
        o.handles.handle(ref::hard_owner, entry);
    return o.finish();
}

std::string ltype_entry(std::uint32_t handle, std::uint32_t control, const std::string& name,
                        const std::string& description, const std::vector<double>& pattern) {
    auto o = object_stream::object(object_type::ltype, handle, control);
    entry_head(o, name);
    o.data.text(description);
    double length = 0;
    for (const double d : pattern)
        length += std::fabs(d);
    o.data.bd(length);
    o.data.rc('A'); // alignment
    o.data.rc(static_cast<std::uint8_t>(pattern.size()));
    for (const double d : pattern) { // plain dashes: no shape, no text
        o.data.bd(d);
        o.data.bs(0);   // shape number
        o.data.rd(0.0); // shape offset x
        o.data.rd(0.0); // shape offset y
        o.data.bd(1.0); // shape scale
        o.data.bd(0.0); // shape rotation
        o.data.bs(0);   // shape flags
    }
    o.data.bytes(std::string(256, '\0')); // text area of the dashes' shapes
    no_xref_block(o);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        o.handles.handle(ref::hard_pointer, 0); // the dash's shape file: none
    return o.finish();
}

std::string style_entry(std::uint32_t handle, std::uint32_t control, const std::string& name,
                        const std::string& font, const std::string& big_font) {
    auto o = object_stream::object(object_type::style, handle, control);
    entry_head(o, name);
    o.data.b(false); // vertical
    o.data.b(false); // a shape file
    o.data.bd(0.0);  // fixed height: none
    o.data.bd(1.0);  // width factor
    o.data.bd(0.0);  // oblique angle
    o.data.rc(0);    // generation
    o.data.bd(2.5);  // last height
    o.data.text(font);
    o.data.text(big_font);
    no_xref_block(o);
    return o.finish();
}

std::string layer_entry(std::uint32_t handle, std::uint32_t control, const std::string& name,
                        int colour, std::uint32_t line_type) {
    constexpr std::int16_t kOff = 0x02, kPlotted = 0x10, kDefaultWeight = 31 << 5;
    auto o = object_stream::object(object_type::layer, handle, control);
    entry_head(o, name);
    // Thawed and unlocked; a layer that is off says so in its flags as well as by its colour,
    // which is negative.
    o.data.bs(static_cast<std::int16_t>((colour < 0 ? kOff : 0) | kPlotted | kDefaultWeight));
    o.data.cmc(static_cast<std::int16_t>(colour));
    no_xref_block(o);
    o.handles.handle(ref::hard_pointer, 0); // plot style
    o.handles.handle(ref::hard_pointer, line_type);
    return o.finish();
}

std::string block_header(const block_record& r) {
    auto o = object_stream::object(object_type::block_header, r.handle, r.control);
    entry_head(o, r.name);
    o.data.b(false);       // anonymous
    o.data.b(false);       // has attributes
    o.data.b(false);       // an xref
    o.data.b(false);       // an overlaid xref
    o.data.b(false);       // loaded xref
    o.data.bd3({0, 0, 0}); // base point
    o.data.text("");       // xref path
    o.data.rc(0);          // no inserts
    o.data.text("");       // description
    o.data.bl(0);          // no preview
    no_xref_block(o);
    o.handles.handle(ref::hard_owner, r.block);
    o.handles.handle(ref::soft_pointer, r.first_entity);
    o.handles.handle(ref::soft_pointer, r.last_entity);
    o.handles.handle(ref::hard_owner, r.endblk);
    o.handles.handle(ref::hard_pointer, r.layout);
    return o.finish();
}

std::string block_entity(std::uint32_t handle, const std::string& name, space in,
                         std::uint32_t layer) {
    auto o = object_stream::entity(object_type::block, handle, {in, 0, layer, 0, 0});
    o.data.text(name);
    return o.finish();
}

std::string endblk_entity(std::uint32_t handle, space in, std::uint32_t layer) {
    auto o = object_stream::entity(object_type::endblk, handle, {in, 0, layer, 0, 0});
    return o.finish();
}

std::string dictionary(std::uint32_t handle, std::uint32_t owner,
                       const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
    auto o = object_stream::object(object_type::dictionary, handle, owner);
    o.data.bl(static_cast<std::int32_t>(entries.size()));
    o.data.bs(1); // cloning: keep existing
    o.data.rc(0); // not hard owner
    for (const auto& [name, item] : entries) {
        o.data.text(name);
        o.handles.handle(ref::soft_owner, item);
    }
    return o.finish();
}

// The plot settings part of a layout: no page setup, A4 paper in millimetres, extents plotted
// to fit.
void plot_settings(object_stream& o) {
    auto& d = o.data;
    d.text(""); // page setup name
    d.text("none_device");
    d.bs(688); // plot layout flags
    for (int i = 0; i < 4; ++i)
        d.bd(7.5); // margins: left, bottom, right, top
    d.bd(210.0);   // paper width
    d.bd(297.0);   // paper height
    d.text("ISO_A4_(210.00_x_297.00_MM)");
    d.bd2({0, 0}); // plot origin
    d.bs(1);       // millimetres
    d.bs(0);       // no rotation
    d.bs(1);       // plot the extents
    d.bd2({0, 0}); // window
    d.bd2({0, 0});
    d.text("");    // plot view name
    d.bd(1.0);     // real world units
    d.bd(1.0);     // drawing units
    d.text("");    // style sheet
    d.bs(0);       // scale to fit
    d.bd(1.0);     // scale factor
    d.bd2({0, 0}); // paper image origin
}

std::string layout_object(const layout_record& l) {
    auto o = object_stream::object(object_type::layout, l.handle, l.dictionary, l.dictionary);
    plot_settings(o);
    auto& d = o.data;
    d.text(l.name);
    d.bs(static_cast<std::int16_t>(l.tab_order));
    d.bs(1);          // layout flags: PSLTSCALE
    d.bd3({0, 0, 0}); // UCS origin
    d.rd2({0, 0});    // limits
    d.rd2({l.extents[2], l.extents[3]});
    d.bd3({0, 0, 0}); // insertion base
    d.bd3({1, 0, 0}); // UCS x axis
    d.bd3({0, 1, 0}); // UCS y axis
    d.bd(0.0);        // elevation
    d.bs(0);          // not orthographic
    d.bd3({l.extents[0], l.extents[1], 0});
    d.bd3({l.extents[2], l.extents[3], 0});
    o.handles.handle(ref::soft_pointer, l.block_record);
    o.handles.handle(ref::soft_pointer, 0); // last active viewport
    o.handles.handle(ref::hard_pointer, 0); // base UCS
    o.handles.handle(ref::hard_pointer, 0); // named UCS
    // One null reference more: a common reader takes layouts for table entries and reads their
    // external reference block too; readers that know layouts stop before it.
    o.handles.handle(ref::hard_pointer, 0);
    return o.finish();
}

} // namespace dwg
