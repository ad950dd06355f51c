/*
 * Builds the XML of OOXML relationships parts as strings: relationship_xml makes one Relationship
 * element, and relationships_xml wraps elements already joined into one string in the root
 * element, after the XML declaration.
 */
#include "pdf2office/relationships_xml.h"

namespace pdf2office {

std::string relationship_xml(const std::string& id, const char* type, const std::string& target) {
    // The Type URI is the officeDocument relationships namespace with `type` appended, so "image"
    // gives ".../2006/relationships/image".
    return "<Relationship Id=\"" + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
           "\" Target=\"" + target + "\"/>";
}

std::string relationships_xml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           inner + "</Relationships>";
}

} // namespace pdf2office
