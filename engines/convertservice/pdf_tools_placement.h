#pragma once
// Where a document's images are drawn: the largest size (in points) each image stream is shown at
// on any page, from the pages' content streams and the forms they draw. Images drawn only from
// places not walked here (patterns, annotations) have no entry. Not thread-safe: one document per
// call; the document must outlive the result's use.

#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

namespace convertservice {

struct image_placement {
    double width_points = 0;  // the image's x axis as drawn, largest over its uses
    double height_points = 0; // its y axis
};

// Image streams (and their soft masks) by object, with the largest size they are drawn at.
// Pages whose content cannot be parsed are skipped.
std::map<QPDFObjGen, image_placement> image_placements(QPDF& pdf);

} // namespace convertservice
