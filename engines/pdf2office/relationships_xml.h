#pragma once
// The relationships parts of the OOXML packages (".rels"): which part refers to which.

#include <string>

namespace pdf2office {

// One relationship; `type` is the last word of an officeDocument relationship type ("image",
// "styles", "slideLayout", ...).
std::string relationship_xml(const std::string& id, const char* type, const std::string& target);

// A whole relationships part around the given relationships.
std::string relationships_xml(const std::string& inner);

} // namespace pdf2office
