#pragma once
// Opening a document with MuPDF, telling the ways it can fail apart so that each program can
// answer with its own codes.

#include <filesystem>
#include <string>

#include "common/mupdf_handles.h"

namespace engine {

enum class document_kind {
    pdf, // read as a PDF whatever the file's name: anything else is unreadable
    any, // any kind MuPDF reads, chosen by the file's name and content
};

enum class open_status {
    opened,
    password_needed, // protected, and no password was given
    wrong_password,  // protected, and the password given does not open it
    unreadable,      // missing, not of the kind asked for, or damaged beyond repair
    out_of_memory,
};

struct opened_document {
    open_status status = open_status::unreadable;
    document_ptr document; // set only when opened
    int pages = 0;         // counted only when opened; may be 0
};

// Opens `path` (native) in `ctx` (which must have the document handlers registered) and counts its
// pages. `password` (UTF-8) is tried when the document asks for one. Never raises a MuPDF error;
// the error caught last stays readable in `ctx`.
opened_document open_document(fz_context* ctx, const std::filesystem::path& path,
                              document_kind kind, const std::string& password = "");

} // namespace engine
