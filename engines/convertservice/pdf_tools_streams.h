#pragma once
// Lossless clean-up of a document before it is written compressed. Not thread-safe: one document
// per call.

#include <qpdf/QPDF.hh>

namespace convertservice {

// Streams with the same dictionary and the same bytes become one object: every reference to a
// copy is pointed at the first, and the writer leaves the copies out. Returns how many copies
// went. Streams whose data cannot be read are left alone.
int merge_duplicate_streams(QPDF& pdf);

// Drops what only other programs read and no page shows: page thumbnails and applications'
// private data (/PieceInfo of the document, its pages and their forms), and the resources of each
// page that its content never names (pages whose content cannot be read keep theirs).
void drop_unshown_data(QPDF& pdf);

// Flate streams other than images (contents, fonts, forms) written again at Flate's level of the
// moment (Pl_Flate's), each only where that is smaller: writing them again unconditionally makes
// streams already at the best level larger. Streams with predictors or filters besides Flate
// stay as they are; so do images, whose versions `shrink_images` chooses.
void recompress_flate_streams(QPDF& pdf);

} // namespace convertservice
