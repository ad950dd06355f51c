#pragma once
// Reading DWG files back for the tests with the two independent readers of dwg_reader/ (run by
// Node.js, installed by scripts/setup), and reading the DXF that pdf2cad writes, into one form
// the tests compare.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engines_test {

struct cad_entity {
    std::string type{}; // LINE, LWPOLYLINE (the DXF's POLYLINE), SOLID, CIRCLE, ARC, TEXT
    std::string layer{};
    std::string line_type{}; // empty for the layer's (BYLAYER)
    int colour = 256;
    std::vector<std::pair<double, double>> points{}; // one for a circle, arc or text
    bool closed = false;
    double radius = 0;
    double start = 0, end = 0; // degrees
    std::string text{};        // UTF-8
    double height = 0;
    double angle = 0; // degrees
};

struct cad_content {
    std::string reader;
    int status = 0;                    // the reader's own code, 0 when it saw no fault
    std::string error;                 // not empty when the reader failed
    std::map<std::string, int> layers; // name to colour index
    std::vector<cad_entity> entities;  // in file order
};

// Why the readers cannot run here (Node.js or the reader packages missing), or nothing.
std::optional<std::string> dwg_readers_missing();

// Each file as both readers see it: per file, libredwg's view then libdxfrw's. Throws
// std::runtime_error when the reading program fails or takes more than two minutes.
std::vector<std::pair<cad_content, cad_content>>
read_dwg_files(const std::vector<std::filesystem::path>& files);

// The layers and entities of a DXF file that pdf2cad wrote; text converted from GBK.
cad_content read_dxf(const std::string& dxf);

} // namespace engines_test
