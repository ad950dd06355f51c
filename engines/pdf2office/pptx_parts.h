#pragma once
// The fixed parts of a PowerPoint package: master, blank layout, theme, content types.

#include <string>

namespace pdf2office::pptx {

std::string content_types(size_t slides);
std::string package_relationships();
std::string presentation(size_t slides, long long width_emu, long long height_emu);
std::string presentation_relationships(size_t slides);
std::string slide_master();
std::string slide_master_relationships();
std::string slide_layout();
std::string slide_layout_relationships();
std::string theme();

} // namespace pdf2office::pptx
