#pragma once
// Which of a slide's images are pictures of their own (a photo, a chart, a drawing) rather than
// decorations of its theme (bars, shadows, bullet balls, logos, a backdrop behind everything).

namespace pdf2office {

// An image drawn width by height on a slide of page_width by page_height (points) is a picture
// of its own when it takes at least a sixth of the slide's width and of its height, and is no
// bar across (nearly) the whole slide nor its backdrop.
bool slide_photo(double width, double height, double page_width, double page_height);

} // namespace pdf2office
