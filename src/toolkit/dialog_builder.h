#pragma once
// CDialogBuilder: makes control trees from the skin's layout files.
//
// A layout file is UTF-8 XML (docs/skin-format.md); its texts become GBK. Elements name control
// classes; an element the toolkit does not know is offered to the IDialogBuilderCallback, and is
// skipped (with a log record) when nobody makes it. A builder keeps the layout it parsed last, so
// that identical copies (rows of a list) are stamped from one parse.
//
// Threads: user-interface thread (the controls it makes belong there).

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/control.h"

namespace toolkit {

class CPaintManagerUI;

// Makes the controls of the program's own classes, by the element name of the layout.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    // A new control for the class name, or null when the name is not the callee's.
    virtual std::unique_ptr<CControlUI> CreateControl(std::string_view class_name) = 0;
};

// One element of a parsed layout: class name, attributes (GBK values, in file order), children.
struct layout_node {
    std::string class_name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<layout_node> children;
};

class CDialogBuilder {
public:
    // Reads and parses the skin file (path relative to the skin, "dlg/hintDlg.xml"), then builds
    // it. The attributes of a root element "Window" go to the manager (size, caption). Returns
    // null when the file is missing or malformed, or its first control cannot be made.
    std::unique_ptr<CControlUI> Create(std::string_view skin_file,
                                       IDialogBuilderCallback* callback = nullptr,
                                       CPaintManagerUI* manager = nullptr);
    // Stamps another copy of the layout parsed last; null when nothing was parsed.
    std::unique_ptr<CControlUI> Create(IDialogBuilderCallback* callback = nullptr,
                                       CPaintManagerUI* manager = nullptr);
    // Parses UTF-8 layout text instead of a file.
    std::unique_ptr<CControlUI> CreateFromText(std::string_view utf8_xml,
                                               IDialogBuilderCallback* callback = nullptr,
                                               CPaintManagerUI* manager = nullptr);

    // Whether a layout was parsed (and rows can be stamped).
    bool IsParsed() const { return parsed_ != nullptr; }
    // Why the last Create returned null ("" after a success).
    const std::string& GetLastError() const { return error_; }

private:
    std::unique_ptr<CControlUI> Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager);

    std::shared_ptr<const layout_node> parsed_;
    std::string error_;
};

// Parses layout text into nodes; <Include source="file"/> is replaced by that file's root.
// Returns null and sets error on failure.
std::shared_ptr<const layout_node> parse_layout(std::string_view utf8_xml, std::string& error);

} // namespace toolkit
