#pragma once
// Files named on the workbench's command line ("kalpora a.pdf b.docx", and what the desktop's file
// manager passes through the desktop entry): which of them are files to open, which page and
// source group of the window takes each, and handing them to those pages.
//
// A PDF goes to the PDF-to-other page; Word, Excel and PowerPoint documents and PNG and JPEG
// images go to the other-to-PDF page, into the source group of their kind (whose option is
// selected first, as a click on it would). Extensions are compared without regard to case; other
// files are left out. Everything but open_files is pure and may run on any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/instance_message.h"

class CMainWindow;

namespace shell {

// Where a file goes: a page of "mainTabs" and, on the other-to-PDF page, the option of its group.
struct FileDestination {
    int page = 0;
    std::string option; // empty: the page has no groups
    bool operator==(const FileDestination&) const = default;
};

// The destination of a file by its extension; nothing for a file no page takes.
std::optional<FileDestination> destination_of(const std::filesystem::path& file);

// Files for one destination, in the order they were named.
struct FileBatch {
    FileDestination destination;
    std::vector<std::filesystem::path> files;
};

// The files grouped by destination, groups in the order of their first file; files no page takes
// are left out.
std::vector<FileBatch> batches_of(const std::vector<std::filesystem::path>& files);

// What the command line names (arguments after the program's name), as absolute paths made from
// `working_folder`: every argument except options ("-x", "--x", and the value after Qt's own
// options that take one); "--" ends the options. `missing` receives arguments that name no
// regular file; they are not returned.
std::vector<std::filesystem::path> command_line_files(const std::vector<std::string>& arguments,
                                                      const std::filesystem::path& working_folder,
                                                      std::vector<std::string>& missing);

// The request a later start sends to the running workbench: `raise` without files, else
// `open_files` with their paths, as many as one frame carries (kMaxPaths, kMaxPathBytes,
// kMaxInstanceMessage); the paths left out are added to `left_out`.
InstanceRequest instance_request_for(const std::vector<std::filesystem::path>& files,
                                     std::vector<std::string>& left_out);

// Hands the files to the window's pages by destination, selecting each page and group before its
// files are added; the first file's page and group are shown at the end. Files no page takes are
// logged and left out. User-interface thread.
void open_files(CMainWindow& window, const std::vector<std::filesystem::path>& files);

} // namespace shell
