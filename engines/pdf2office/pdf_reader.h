#pragma once
// Reads pages of one PDF with MuPDF: text lines with their styles, drawn rules, images, and a
// rendering of the page without its text. One reader belongs to one thread at a time.

#include <filesystem>
#include <memory>

#include "pdf2office/raw_page.h"

namespace pdf2office {

enum class open_result { ok, password, damaged, failed };

struct page_request {
    bool images = false;           // embedded images as PNG
    bool background = false;       // the page rendered without text (vectors and images) as PNG,
                                   // left empty when the page draws nothing but text
    bool background_images = true; // false: images stay out of the rendering
    double background_dpi = 110;
    // Slides (landscape pages with at most 1,500 characters) get the background with their
    // images in it and no images of their own, whatever the fields above say: a slide's
    // decorations stay one picture.
    bool slides_as_background = false;
    // With slides_as_background and images: a slide's pictures of their own (slide_photos.h)
    // stay out of its background and are read as images; its decorations stay in it.
    bool slide_photos = false;
};

// A page in landscape: what the converters treat as a slide.
bool landscape(double width, double height);

class pdf_reader {
public:
    pdf_reader();
    ~pdf_reader();
    pdf_reader(const pdf_reader&) = delete;
    pdf_reader& operator=(const pdf_reader&) = delete;

    open_result open(const std::filesystem::path& pdf);
    int page_count() const;
    // index is 0-based. False when MuPDF fails on the page.
    bool read_page(int index, const page_request& request, raw_page& page);

private:
    struct state;
    std::unique_ptr<state> state_;
};

} // namespace pdf2office
