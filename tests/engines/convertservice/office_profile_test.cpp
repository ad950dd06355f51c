// The settings a taken office profile is given: the office's own lines kept, the unseen windows
// and document locks turned off once, however often the profile is taken.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/office_setup.h"
#include "support/temp_dir.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class OfficeProfile : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CACHE_HOME"))
            saved_ = old;
        ::setenv("XDG_CACHE_HOME", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty())
            ::unsetenv("XDG_CACHE_HOME");
        else
            ::setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
    }
    static fs::path settings_of(const fs::path& profile) {
        return profile / "user" / "registrymodifications.xcu";
    }

    test_support::temp_dir dir_;
    std::string saved_;
};

// Lines as the office writes them: a setting of its own, and the states we replace.
constexpr const char* kWritten =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
    "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooLocale\" "
    "oor:op=\"fuse\"><value>en-US</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Views/Windows/"
    "org.openoffice.Office.Views:WindowType['swriter/10336']/UserData\"><prop oor:name=\"Data\" "
    "oor:op=\"fuse\" oor:type=\"xs:string\"><value>V2,V,0,AL:(16,5,0/0/404/450,404;450)</value>"
    "</prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"UseLocking\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

TEST_F(OfficeProfile, KeepsTheOfficesLinesAndReplacesOursOnce) {
    dir_.write("kalpora/profile-test/profile-0/user/registrymodifications.xcu", kWritten);
    const auto first = engine::take_office_profile("profile-test");
    ASSERT_EQ(first.filename(), "profile-0");
    const std::string text = read_text(settings_of(first));
    EXPECT_EQ(count_of(text, "<value>en-US</value>"), 1) << text;
    EXPECT_EQ(count_of(text, "V2,V,"), 0) << "the shown sidebar stays: " << text;
    EXPECT_EQ(count_of(text, "V2,H,"), 4) << text; // Writer, Calc, Impress, Draw
    EXPECT_EQ(count_of(text, "private:resource/statusbar/statusbar"), 4) << text;
    EXPECT_EQ(count_of(text, "\"UseLocking\""), 1) << text;
    EXPECT_EQ(count_of(text, "<value>true</value>"), 0) << text;
    EXPECT_EQ(text.substr(text.size() - 13), "</oor:items>\n");

    // Taken again (the next slot, as this process holds the first): nothing grows.
    fs::create_directories(
        settings_of(dir_.path() / "kalpora/profile-test/profile-1").parent_path());
    fs::copy_file(settings_of(first), settings_of(dir_.path() / "kalpora/profile-test/profile-1"));
    const auto second = engine::take_office_profile("profile-test");
    ASSERT_EQ(second.filename(), "profile-1");
    EXPECT_EQ(read_text(settings_of(second)), text);
}

TEST_F(OfficeProfile, ANewProfileStartsWithTheSettingsAlone) {
    const auto profile = engine::take_office_profile("profile-new");
    const std::string text = read_text(settings_of(profile));
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
    EXPECT_EQ(count_of(text, "<oor:items "), 1) << text;
    EXPECT_EQ(count_of(text, "V2,H,"), 4) << text;
    EXPECT_EQ(count_of(text, "</oor:items>"), 1) << text;
}

} // namespace
} // namespace convertservice_test
