#include "dwg/object_stream.h"

#include "dwg_bits/crc.h"

namespace dwg {
namespace {

constexpr std::uint16_t kObjectCrcSeed = 0xC0C1;
constexpr std::int16_t kByLayer = 256;
constexpr std::uint8_t kLineWeightByLayer = 29;

} // namespace

object_stream::object_stream(object_type type, std::uint32_t handle) {
    data.bs(static_cast<std::int16_t>(type));
    size_position_ = data.bit_size();
    data.rl(0); // the data's size in bits, known at the end
    data.handle(ref::own, handle);
    data.bs(0); // no extended data
}

object_stream object_stream::object(object_type type, std::uint32_t handle, std::uint32_t owner,
                                    std::uint32_t reactor) {
    object_stream out(type, handle);
    out.data.bl(reactor ? 1 : 0);
    out.handles.handle(ref::soft_pointer, owner);
    if (reactor)
        out.handles.handle(ref::soft_pointer, reactor);
    out.handles.handle(ref::hard_owner, 0); // no extension dictionary
    return out;
}

object_stream object_stream::entity(object_type type, std::uint32_t handle,
                                    const entity_links& links) {
    object_stream out(type, handle);
    auto& d = out.data;
    d.b(false); // no graphics image
    d.bb(static_cast<unsigned>(links.in));
    d.bl(0);    // reactors
    d.b(false); // the previous and next entities are given
    d.cmc(kByLayer);
    d.bd(1.0);                     // line type scale
    d.bb(links.line_type ? 3 : 0); // its own line type, or BYLAYER
    d.bb(0);                       // plot style BYLAYER
    d.bs(0);                       // visible
    d.rc(kLineWeightByLayer);
    auto& h = out.handles;
    if (links.in == space::by_owner)
        h.handle(ref::soft_pointer, links.owner);
    h.handle(ref::hard_owner, 0); // no extension dictionary
    h.handle(ref::soft_pointer, links.previous);
    h.handle(ref::soft_pointer, links.next);
    h.handle(ref::hard_pointer, links.layer);
    if (links.line_type)
        h.handle(ref::hard_pointer, links.line_type);
    return out;
}

std::string object_stream::finish() {
    data.patch_rl(size_position_, static_cast<std::uint32_t>(data.bit_size()));
    data.append(handles);
    const std::string body = data.take();
    dwg_bits::bit_writer head;
    head.ms(static_cast<std::uint32_t>(body.size()));
    std::string out = head.take() + body;
    const auto crc = dwg_bits::crc8(kObjectCrcSeed, out);
    out.push_back(static_cast<char>(crc & 0xFF));
    out.push_back(static_cast<char>(crc >> 8));
    return out;
}

} // namespace dwg
