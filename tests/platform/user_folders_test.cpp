#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/user_folders.h"
#include "support/temp_dir.h"

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class scoped_env {
public:
    void set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        apply(name, value);
    }
    ~scoped_env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            apply(it->first.c_str(), it->second);
        }
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("HOME", home_.path().string());
        env_.set("XDG_CONFIG_HOME", std::nullopt);
        env_.set("XDG_STATE_HOME", std::nullopt);
        env_.set("XDG_DESKTOP_DIR", std::nullopt);
        env_.set("XDG_DOCUMENTS_DIR", std::nullopt);
    }
    void write_user_dirs(const std::string& text) { home_.write(".config/user-dirs.dirs", text); }

    test_support::temp_dir home_;
    scoped_env env_;
};

TEST_F(UserFolders, FallBackToTheHomeFolder) {
    EXPECT_EQ(platform::home_dir(), home_.path());
    EXPECT_EQ(platform::config_home(), home_.path() / ".config");
    EXPECT_EQ(platform::desktop_dir(), home_.path() / "Desktop");
    EXPECT_EQ(platform::documents_dir(), home_.path() / "Documents");
    EXPECT_EQ(platform::xdg_user_dir("DESKTOP"), std::nullopt);
}

TEST_F(UserFolders, ReadTheUserDirsFileWithHomeExpansionAndQuoting) {
    write_user_dirs("# written by xdg-user-dirs-update\n"
                    "XDG_DESKTOP_DIR=\"$HOME/\xE6\xA1\x8C\xE9\x9D\xA2\"\n"
                    "XDG_DOCUMENTS_DIR=\"/srv/old\"\n"
                    "  XDG_TEMPLATES_DIR = \"/srv/a \\\"b\\\"\"\n"
                    "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"\n"
                    "XDG_MUSIC_DIR=\"$HOME/\"\n");
    EXPECT_EQ(platform::desktop_dir(), home_.path() / "\xE6\xA1\x8C\xE9\x9D\xA2"); // "桌面"
    EXPECT_EQ(platform::documents_dir(), home_.path() / "Docs");                   // last one wins
    EXPECT_EQ(platform::xdg_user_dir("MUSIC"), std::nullopt);                      // disabled
    EXPECT_EQ(platform::xdg_user_dir("TEMPLATES"), "/srv/a \"b\"");
}

TEST_F(UserFolders, ReadAfreshOnEveryCall) {
    write_user_dirs("XDG_DOCUMENTS_DIR=\"/srv/first\"\n");
    EXPECT_EQ(platform::documents_dir(), "/srv/first");
    write_user_dirs("XDG_DOCUMENTS_DIR=\"/srv/second\"\n");
    EXPECT_EQ(platform::documents_dir(), "/srv/second");
}

TEST_F(UserFolders, EnvironmentAndConfigHomeTakePrecedence) {
    const test_support::temp_dir config;
    config.write("user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/from-config\"\n"
                                   "XDG_DOCUMENTS_DIR=\"relative/ignored\"\n");
    env_.set("XDG_CONFIG_HOME", config.path().string());
    env_.set("XDG_DOCUMENTS_DIR", "$HOME/EnvDocs");
    EXPECT_EQ(platform::config_home(), config.path());
    EXPECT_EQ(platform::desktop_dir(), "/srv/from-config");
    EXPECT_EQ(platform::documents_dir(), home_.path() / "EnvDocs");

    env_.set("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
    EXPECT_EQ(platform::config_home(), home_.path() / ".config");
}

TEST_F(UserFolders, StateHomeIsTheAbsoluteVariableElseUnderTheHomeFolder) {
    EXPECT_EQ(platform::state_home(), home_.path() / ".local/state");
    env_.set("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(platform::state_home(), "/srv/state");
    env_.set("XDG_STATE_HOME", "relative/state"); // not absolute: ignored
    EXPECT_EQ(platform::state_home(), home_.path() / ".local/state");
}

TEST(ExecutablePath, IsThisTestProgram) {
    EXPECT_EQ(platform::executable_path().filename(), "platform_tests");
}

} // namespace
