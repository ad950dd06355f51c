#pragma once
// The command line of kalpora-convert: what to do with which files. Arguments are UTF-8 as the
// system hands them over; paths in the result are native.
//
//   kalpora-convert <command> [options] <file>...
//
// Commands: count, scanned, txt, html, jpg, png, bmp, tiff, merge, split, compress, extract,
// encrypt, decrypt, pages-to-jpeg, image-to-jpeg, images-to-pdf, office, office-count.
// Options: -o <output> (a file, or a folder for outputs of several files), --exclude <1,2,...>,
// --one-image, --dpi <n>, --password <text>, --every <n>, --at <n,n,...>, --range,
// --advanced, --quality <n>, --uniform height|width, --compress, --one-page,
// --timeout <seconds>, --workers <n>, --ocr (docx, xlsx, txt: recognise the text of scanned pages
// or JPEG and PNG images on this machine).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace convertservice {

struct convert_command {
    std::string command;
    std::vector<std::filesystem::path> files;
    std::filesystem::path output;
    std::vector<int> excluded;
    bool easy_edit = false; // doc, docx, pptx: flowing, editable text instead of the page layout
    bool one_sheet = false; // xls, xlsx: every page into one worksheet
    bool ocr = false;       // docx, xlsx, txt: text recognised from the page images
    bool one_image = false;
    int dpi = 300;
    std::string password;
    int split_mode = 0;
    int every = 1;
    std::vector<int> at;
    bool advanced = false;
    int quality = 30;
    bool uniform = false;
    int uniform_mode = 0;
    bool compress = false;
    bool one_page = false;
    int timeout_s = 600;
    int workers = 0;
};

// nullopt with `error` set for an unknown command or option, a missing value, no file, or --ocr
// with a command other than docx, xlsx and txt.
std::optional<convert_command> parse_command_line(const std::vector<std::string>& args,
                                                  std::string& error);

// "1,3,5" to its numbers; nullopt when a piece is not a positive number.
std::optional<std::vector<int>> parse_number_list(const std::string& text);

extern const char* const kUsage;

// Where the output for one input goes, on the workbench's naming place (foundation/output_names.h),
// so that no conversion writes over an existing file or folder. `suffix` follows the input's stem
// (".docx", "_compressed.pdf", "_jpg"). Returns the native path of the output file, or for a
// folder output of the new folder; empty with `error` set when no free name is left.
//   -o not given:              beside the input: stem + suffix, or stem + suffix + "(0)" ...
//   -o for one input:          that name (numbered when taken); a folder output uses -o when
//                              nothing or an empty folder is there
//   -o for several inputs, or naming an existing folder: outputs go into that folder (made when
//                              missing) under their own names
std::filesystem::path output_for(const convert_command& command, const std::filesystem::path& input,
                                 const std::string& suffix, bool is_folder, std::string& error);

// The output of a job over all inputs (merge, images to one PDF): -o numbered when taken, else
// output_for the first input.
std::filesystem::path combined_output_for(const convert_command& command, const std::string& suffix,
                                          std::string& error);

} // namespace convertservice
