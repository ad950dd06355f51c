#pragma once
// Owning handles for Leptonica's images and box lists.

#include <leptonica/allheaders.h>
#include <memory>

namespace ocrdoc {

struct PixDrop {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDrop>;

struct BoxaDrop {
    void operator()(Boxa* boxa) const { boxaDestroy(&boxa); }
};
using BoxaPtr = std::unique_ptr<Boxa, BoxaDrop>;

} // namespace ocrdoc
