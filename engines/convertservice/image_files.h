#pragma once
// Images in and out of PDFs on MuPDF: an image file to JPEG (111), image files to one PDF (102),
// and the images of a PDF's pages to files (105/703). Paths are native.

#include <filesystem>
#include <string>
#include <vector>

#include "convertservice/job_result.h"

namespace convertservice {

// Any image MuPDF reads (JPEG, PNG, BMP, TIFF, GIF, ...) to a JPEG, transparency on white.
job_result image_to_jpeg(const std::filesystem::path& image, const std::filesystem::path& jpeg);

struct images_to_pdf_request {
    std::vector<std::filesystem::path> images; // one page each, in order
    std::filesystem::path output;
    bool uniform_size = false;
    int uniform_mode = 0; // 0 every page as high as the highest, 1 as wide as the widest
    bool compress = false;
};

// JPEG files go in as they are (no re-encoding); other images are stored losslessly. Compressing
// re-encodes every image as JPEG where that is smaller than the file's own encoding. A page is
// the image's size at its own resolution; uniform sizes scale pages to the highest or widest.
job_result images_to_pdf(const images_to_pdf_request& request);

// Every image drawn by a page that is not excluded, once, as "<input stem>_<page>_<n>.<ext>" in
// the folder of `output`: JPEG streams as they are when the format is "jpg", others converted.
job_result extract_images(const std::filesystem::path& input, const std::vector<int>& excluded,
                          const std::string& format, const std::filesystem::path& output);

} // namespace convertservice
