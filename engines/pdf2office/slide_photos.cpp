#include "pdf2office/slide_photos.h"

namespace pdf2office {

bool slide_photo(double width, double height, double page_width, double page_height) {
    constexpr double kLeast = 1.0 / 6; // of the slide's width and height
    constexpr double kBar = 0.95;      // of a side: a bar, a sidebar or the backdrop
    return width >= kLeast * page_width && height >= kLeast * page_height &&
           width < kBar * page_width && height < kBar * page_height;
}

} // namespace pdf2office
