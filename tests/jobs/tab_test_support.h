#pragma once
// Pieces the tests and benchmarks of the conversion pages share (header-only, without GoogleTest,
// so that a benchmark can use it too):
//
// - recording_tab_dialogs: the page's dialogs, each answered at once (1) and noted.
// - other2pdf_host: a window of the headless driver whose layout holds the other-to-PDF page,
//   made with the given setup (its window set to the host); kOther2PdfHostLayout is that layout,
//   to be written as the window's skin file.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/other2pdf_tab.h"
#include "jobs/tab_dialogs.h"
#include "toolkit/window_impl_base.h"

namespace jobs_test {

class recording_tab_dialogs : public jobs::TabDialogs {
public:
    int hint(const std::string& message) override {
        hints.push_back(message);
        return 1;
    }
    int clear_list() override { return 1; }
    int encrypted_files(const std::vector<std::string>&) override { return 1; }
    int ocr_page_over(const std::vector<std::string>&) override { return 1; }
    int finished(const std::string&, const std::string& output_path, bool) override {
        finished_outputs.push_back(output_path);
        return 1;
    }
    void module_init() override { ++module_inits; }

    std::vector<std::string> hints; // GBK
    std::vector<std::string> finished_outputs;
    int module_inits = 0;
};

inline constexpr std::string_view kOther2PdfHostLayout =
    R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1100,720"><VerticalLayout><OtherToPDFTab name="mainTab2"/></VerticalLayout></Window>)";

class other2pdf_host : public toolkit::WindowImplBase {
public:
    other2pdf_host(jobs::Other2PdfTabSetup setup, std::string class_name, std::string skin_file)
        : setup_(std::move(setup)), class_name_(std::move(class_name)),
          skin_file_(std::move(skin_file)) {}
    std::string GetWindowClassName() const override { return class_name_; }
    std::string GetSkinFile() override { return skin_file_; }
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view name) override {
        if (name != "OtherToPDFTab")
            return nullptr;
        setup_.window = this;
        auto made = std::make_unique<COther2PdfTab>(setup_);
        tab = made.get();
        return made;
    }

    COther2PdfTab* tab = nullptr;

private:
    jobs::Other2PdfTabSetup setup_;
    std::string class_name_;
    std::string skin_file_;
};

} // namespace jobs_test
