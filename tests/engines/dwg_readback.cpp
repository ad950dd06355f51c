#include "dwg_readback.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <json/json.h>

#include "platform/encoding.h"

namespace engines_test {
namespace {

std::filesystem::path reader_modules() {
    if (const char* own = std::getenv("KALPORA_DWG_READER"))
        return std::filesystem::path(own) / "node_modules";
    std::filesystem::path cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        cache = xdg;
    else if (const char* home = std::getenv("HOME"))
        cache = std::filesystem::path(home) / ".cache";
    return cache / "kalpora" / "dwg_reader" / "node_modules";
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::pair<double, double> point_of(const Json::Value& p) {
    return {p[0].asDouble(), p[1].asDouble()};
}

cad_content content_of(const Json::Value& read, const char* reader) {
    cad_content out;
    out.reader = reader;
    if (read.isMember("error")) {
        out.error = read["error"].asString();
        return out;
    }
    out.status = read["status"].asInt();
    for (const auto& layer : read["layers"])
        out.layers[layer["name"].asString()] = layer["colour"].asInt();
    for (const auto& e : read["entities"]) {
        cad_entity entity;
        entity.type = e["type"].asString();
        entity.layer = e["layer"].asString();
        entity.line_type = e["line_type"].asString();
        if (entity.line_type == "BYLAYER" || entity.line_type == "ByLayer" ||
            entity.line_type == "bylayer")
            entity.line_type.clear(); // the readers' names of the layer's line type
        entity.colour = e["colour"].asInt();
        for (const auto& p : e["points"])
            entity.points.push_back(point_of(p));
        entity.closed = e["closed"].asBool();
        entity.radius = e["radius"].asDouble();
        entity.start = e["start"].asDouble();
        entity.end = e["end"].asDouble();
        entity.text = e["text"].asString();
        entity.height = e["height"].asDouble();
        entity.angle = e["angle"].asDouble();
        out.entities.push_back(std::move(entity));
    }
    return out;
}

// One group of an entity; a polyline's points come from its vertices only.
void take_group(cad_entity& e, int group, const std::string& text, bool in_vertex) {
    const bool polyline = e.type == "LWPOLYLINE";
    switch (group) {
    case 8:
        if (!in_vertex)
            e.layer = text;
        break;
    case 6:
        if (!in_vertex)
            e.line_type = text;
        break;
    case 10:
    case 11:
    case 12:
    case 13:
        if (!polyline)
            e.points.emplace_back(std::stod(text), 0);
        else if (in_vertex && group == 10)
            e.points.back().first = std::stod(text);
        break;
    case 20:
    case 21:
    case 22:
    case 23:
        if (!polyline || (in_vertex && group == 20))
            e.points.back().second = std::stod(text);
        break;
    case 40:
        (e.type == "TEXT" ? e.height : e.radius) = std::stod(text);
        break;
    case 50:
        (e.type == "TEXT" ? e.angle : e.start) = std::stod(text);
        break;
    case 51:
        e.end = std::stod(text);
        break;
    case 1:
        e.text = platform::gbk_to_utf8(text);
        break;
    case 70:
        if (!in_vertex)
            e.closed = (std::stoi(text) & 1) != 0;
        break;
    }
}

} // namespace

std::optional<std::string> dwg_readers_missing() {
    if (std::system("node --version > /dev/null 2>&1") != 0)
        return "Node.js is not installed (scripts/setup installs it)";
    if (!std::filesystem::exists(reader_modules() / "@mlightcad" / "libredwg-web") ||
        !std::filesystem::exists(reader_modules() / "@mlightcad" / "libdxfrw-web"))
        return "the DWG readers are not installed in " + reader_modules().string() +
               " (scripts/setup installs them)";
    return std::nullopt;
}

std::vector<std::pair<cad_content, cad_content>>
read_dwg_files(const std::vector<std::filesystem::path>& files) {
    std::string command =
        "timeout 120 node " + quoted(DWG_READER_SCRIPT) + " " + quoted(reader_modules().string());
    for (const auto& file : files)
        command += " " + quoted(file.string());
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start the DWG readers");
    std::string output;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // The readers print notes of their own before the answer, which is the last line.
    const auto start = output.rfind("\n[");
    Json::Value results;
    std::istringstream json(start == std::string::npos ? output : output.substr(start + 1));
    std::string errors;
    if (status != 0 || !Json::parseFromStream(Json::CharReaderBuilder(), json, &results, &errors) ||
        results.size() != files.size())
        throw std::runtime_error("the DWG readers failed (status " + std::to_string(status) +
                                 ", timed out after 120 s if 124)");
    std::vector<std::pair<cad_content, cad_content>> out;
    for (const auto& result : results)
        out.emplace_back(content_of(result["libredwg"], "libredwg"),
                         content_of(result["libdxfrw"], "libdxfrw"));
    return out;
}

cad_content read_dxf(const std::string& dxf) {
    std::istringstream in(dxf);
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value))
        pairs.emplace_back(std::stoi(code), value);
    cad_content out;
    out.reader = "DXF";
    std::string section, layer_name;
    cad_entity* current = nullptr;
    bool in_vertex = false;
    for (const auto& [group, text] : pairs) {
        if (group == 2 && (text == "ENTITIES" || text == "TABLES"))
            section = text;
        if (group == 0) {
            layer_name.clear();
            in_vertex = text == "VERTEX" && current != nullptr;
            if (in_vertex)
                current->points.emplace_back();
            else if (section == "ENTITIES" && text != "SEQEND" && text != "ENDSEC" && text != "EOF")
                current = &out.entities.emplace_back(
                    cad_entity{text == "POLYLINE" ? "LWPOLYLINE" : text});
            else
                current = nullptr;
            continue;
        }
        if (section == "TABLES") {
            if (group == 2)
                layer_name = text;
            else if (group == 62 && !layer_name.empty())
                out.layers[layer_name] = std::stoi(text);
            continue;
        }
        if (current != nullptr)
            take_group(*current, group, text, in_vertex);
    }
    return out;
}

} // namespace engines_test
