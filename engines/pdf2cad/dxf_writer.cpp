#include "pdf2cad/dxf_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "pdf2cad/drawing_extents.h"
#include "platform/encoding.h"

namespace pdf2cad {
namespace {

// Group code and value pairs, one per line each, as DXF wants them.
class dxf_stream {
public:
    void pair(int code, const std::string& value) {
        out_ += std::to_string(code);
        out_ += '\n';
        out_ += value;
        out_ += '\n';
    }
    void pair(int code, int value) { pair(code, std::to_string(value)); }
    // Fixed notation whatever the locale.
    void number(int code, double value) {
        char buffer[64];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
        pair(code, error == std::errc{} ? std::string(buffer, end) : std::string("0.0"));
    }
    void at(int code, point p) {
        number(code, p.x);
        number(code + 10, p.y);
        number(code + 20, 0.0);
    }
    // What every entity starts with: its kind, its layer and its first point.
    void entity(const char* kind, const std::string& layer, point p) {
        pair(0, kind);
        pair(8, layer);
        at(10, p);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

void header(dxf_stream& dxf, const drawing& content) {
    const auto box = measure(content);
    dxf.pair(0, "SECTION");
    dxf.pair(2, "HEADER");
    dxf.pair(9, "$ACADVER");
    dxf.pair(1, "AC1009");
    dxf.pair(9, "$DWGCODEPAGE");
    dxf.pair(3, "ANSI_936");
    dxf.pair(9, "$EXTMIN");
    dxf.at(10, box.low);
    dxf.pair(9, "$EXTMAX");
    dxf.at(10, box.high);
    dxf.pair(0, "ENDSEC");
}

// Dashes positive, gaps negative, dots 0; the total is the sum of their lengths.
void line_type_entry(dxf_stream& dxf, const line_type& type) {
    dxf.pair(0, "LTYPE");
    dxf.pair(2, type.name);
    dxf.pair(70, 0);
    std::string picture;
    for (const double d : type.pattern)
        picture += d > 0 ? "__ " : d < 0 ? "  " : ". ";
    dxf.pair(3, picture);
    dxf.pair(72, 65);
    dxf.pair(73, static_cast<int>(type.pattern.size()));
    double total = 0;
    for (const double d : type.pattern)
        total += std::fabs(d);
    dxf.number(40, total);
    for (const double d : type.pattern)
        dxf.number(49, d);
}

void tables(dxf_stream& dxf, const drawing& content) {
    dxf.pair(0, "SECTION");
    dxf.pair(2, "TABLES");
    dxf.pair(0, "TABLE");
    dxf.pair(2, "LTYPE");
    dxf.pair(70, 1 + static_cast<int>(content.line_types.size()));
    dxf.pair(0, "LTYPE");
    dxf.pair(2, "CONTINUOUS");
    dxf.pair(70, 0);
    dxf.pair(3, "Solid line");
    dxf.pair(72, 65);
    dxf.pair(73, 0);
    dxf.number(40, 0.0);
    for (const auto& type : content.line_types)
        line_type_entry(dxf, type);
    dxf.pair(0, "ENDTAB");
    dxf.pair(0, "TABLE");
    dxf.pair(2, "LAYER");
    dxf.pair(70, static_cast<int>(content.layers.size()));
    for (const auto& layer : content.layers) {
        dxf.pair(0, "LAYER");
        dxf.pair(2, layer.name);
        dxf.pair(70, 0);
        dxf.pair(62, layer.colour);
        dxf.pair(6, "CONTINUOUS");
    }
    dxf.pair(0, "ENDTAB");
    dxf.pair(0, "ENDSEC");
}

std::string layer_name(const drawing& content, int layer) {
    if (layer >= 0 && static_cast<size_t>(layer) < content.layers.size())
        return content.layers[static_cast<size_t>(layer)].name;
    return "0";
}

// An entity's own line type (group 6) when it is dashed; without it the layer's.
void line_type_of(dxf_stream& dxf, const drawing& content, int type) {
    if (type >= 0 && static_cast<size_t>(type) < content.line_types.size())
        dxf.pair(6, content.line_types[static_cast<size_t>(type)].name);
}

void polyline_entity(dxf_stream& dxf, const drawing& content, const polyline& line) {
    const auto layer = layer_name(content, line.layer);
    if (line.points.size() == 2 && !line.closed) {
        dxf.pair(0, "LINE");
        dxf.pair(8, layer);
        line_type_of(dxf, content, line.line_type);
        dxf.at(10, line.points[0]);
        dxf.at(11, line.points[1]);
        return;
    }
    dxf.pair(0, "POLYLINE");
    dxf.pair(8, layer);
    line_type_of(dxf, content, line.line_type);
    dxf.pair(66, 1);
    dxf.at(10, {0, 0});
    // 128: a dash pattern runs on round the vertices instead of starting anew at each.
    dxf.pair(70, (line.closed ? 1 : 0) | (line.line_type >= 0 ? 128 : 0));
    for (const auto& p : line.points) {
        dxf.entity("VERTEX", layer, p);
    }
    dxf.pair(0, "SEQEND");
    dxf.pair(8, layer);
}

// SOLID takes its third and fourth corners crosswise; a triangle repeats its last corner.
void solid_entity(dxf_stream& dxf, const solid& area, const std::string& layer) {
    const auto& c = area.corners;
    dxf.entity("SOLID", layer, c[0]);
    dxf.at(11, c[1]);
    dxf.at(12, c.size() == 4 ? c[3] : c[2]);
    dxf.at(13, c[2]);
}

void circle_entity(dxf_stream& dxf, const drawing& content, const circle& c) {
    dxf.pair(0, "CIRCLE");
    dxf.pair(8, layer_name(content, c.layer));
    line_type_of(dxf, content, c.line_type);
    dxf.at(10, c.centre);
    dxf.number(40, c.radius);
}

void arc_entity(dxf_stream& dxf, const drawing& content, const arc& a) {
    dxf.pair(0, "ARC");
    dxf.pair(8, layer_name(content, a.layer));
    line_type_of(dxf, content, a.line_type);
    dxf.at(10, a.centre);
    dxf.number(40, a.radius);
    dxf.number(50, a.start_angle);
    dxf.number(51, a.end_angle);
}

void text_entity(dxf_stream& dxf, const text_line& text, const std::string& layer) {
    dxf.entity("TEXT", layer, text.at);
    dxf.number(40, text.height);
    dxf.pair(1, dxf_text(text.text));
    if (text.angle != 0)
        dxf.number(50, text.angle);
}

// Length of the UTF-8 sequence that starts with the byte; 0 for a byte that cannot start one.
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

std::string unicode_escape(std::string_view sequence) {
    const auto wide = platform::utf8_to_wide(sequence);
    if (wide.empty())
        return {};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\U+%04X", static_cast<unsigned>(wide[0]));
    return buffer;
}

} // namespace

std::string dxf_text(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto length = sequence_length(static_cast<unsigned char>(utf8[i]));
        if (length == 0 || i + length > utf8.size()) {
            ++i; // not UTF-8: dropped
            continue;
        }
        const std::string_view sequence(utf8.data() + i, length);
        i += length;
        if (sequence == "%")
            out += "%%%";
        else if (sequence == "^")
            out += "^ ";
        else if (static_cast<unsigned char>(sequence[0]) < 0x20)
            out += ' ';
        else if (platform::gbk_can_hold(sequence))
            out += platform::utf8_to_gbk(sequence);
        else
            out += unicode_escape(sequence);
    }
    return out;
}

std::string write_dxf(const drawing& content) {
    dxf_stream dxf;
    header(dxf, content);
    tables(dxf, content);
    dxf.pair(0, "SECTION");
    dxf.pair(2, "ENTITIES");
    for (const auto& line : content.polylines)
        if (line.points.size() >= 2)
            polyline_entity(dxf, content, line);
    for (const auto& area : content.solids)
        if (area.corners.size() == 3 || area.corners.size() == 4)
            solid_entity(dxf, area, layer_name(content, area.layer));
    for (const auto& c : content.circles)
        circle_entity(dxf, content, c);
    for (const auto& a : content.arcs)
        arc_entity(dxf, content, a);
    for (const auto& text : content.texts)
        if (!text.text.empty())
            text_entity(dxf, text, layer_name(content, text.layer));
    dxf.pair(0, "ENDSEC");
    dxf.pair(0, "EOF");
    return dxf.take();
}

} // namespace pdf2cad
