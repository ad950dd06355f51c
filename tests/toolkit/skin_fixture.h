#pragma once
// A skin folder of layout files written by a test, and a headless driver for its windows.

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/headless_driver.h"
#include "toolkit/paint_manager.h"

namespace toolkit_test {

class skin_test : public ::testing::Test {
protected:
    skin_test() {
        toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
        toolkit::CPaintManagerUI::SetResourcePath(skin_.gbk());
    }
    ~skin_test() override { toolkit::CPaintManagerUI::SetResourcePath(""); }

    // Writes a layout file (UTF-8) below the skin folder.
    void layout(const std::string& relative, const std::string& xml) { skin_.write(relative, xml); }

    test_support::temp_dir skin_;
    toolkit::headless_driver driver_;
};

} // namespace toolkit_test
