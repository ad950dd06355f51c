#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The logging set-up changes process-wide state (locale, Boost.Log core), so every case runs the
// small log_probe program copied into a fresh program folder.
class LogProbe : public ::testing::Test {
protected:
    void SetUp() override { place_probe(folder_.path()); }

    void place_probe(const fs::path& program_folder) {
        fs::create_directories(program_folder);
        program_folder_ = program_folder;
        probe_ = program_folder / "log_probe";
        fs::copy_file(KALPORA_LOG_PROBE, probe_);
    }

    // The probe's exit status, or -1 when it did not exit normally.
    int run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{probe_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (auto& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, probe_.c_str(), nullptr, nullptr, pointers.data(), environ) != 0) {
            return -1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    struct probe_run {
        int status = -1; // -1 when the probe did not exit normally
        std::string out;
        std::string err;
    };
    // Runs the probe with the environment changed (nullopt removes a variable) and its standard
    // output and error captured.
    probe_run run_in(const std::vector<std::string>& args,
                     const std::map<std::string, std::optional<std::string>>& changes) const {
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (!changes.contains(text.substr(0, text.find('=')))) {
                env.push_back(text);
            }
        }
        for (const auto& [name, value] : changes) {
            if (value) {
                env.push_back(name + "=" + *value);
            }
        }
        std::vector<std::string> argv{probe_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> out;
            for (auto& text : texts) {
                out.push_back(text.data());
            }
            out.push_back(nullptr);
            return out;
        };
        auto argv_pointers = pointers(argv);
        auto env_pointers = pointers(env);
        const fs::path out = captured_.path() / "out", err = captured_.path() / "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        probe_run result;
        if (posix_spawn(&pid, probe_.c_str(), &actions, nullptr, argv_pointers.data(),
                        env_pointers.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = test_support::read_file(out);
        result.err = test_support::read_file(err);
        return result;
    }

    fs::path log_root() const { return program_folder_ / "log"; }
    fs::path day_file(const std::string& sub_folder) const {
        return log_root() / sub_folder / (today() + ".log");
    }

    static std::string today() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return text;
    }

    // The lines of a log file with their "[date time]" prefix checked and removed.
    static std::vector<std::string> messages(const fs::path& file) {
        static const std::regex stamp(R"(^\[(\d{4}-\d{2}-\d{2}) \d{2}:\d{2}:\d{2}\])");
        std::vector<std::string> result;
        const std::string text = test_support::read_file(file);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            std::smatch match;
            EXPECT_TRUE(std::regex_search(line, match, stamp)) << line;
            EXPECT_EQ(match[1], today());
            result.push_back(match.suffix());
            start = end == std::string::npos ? text.size() : end + 1;
        }
        EXPECT_TRUE(text.empty() || text.back() == '\n');
        return result;
    }

    test_support::temp_dir folder_;
    test_support::temp_dir captured_;
    fs::path program_folder_;
    fs::path probe_;
};

using Lines = std::vector<std::string>;

std::string with_slash(const fs::path& folder) {
    return folder.string() + "/";
}

TEST_F(LogProbe, WritesTheTimeStampThenTheMessageBytes) {
    ASSERT_EQ(run({"trace", "[CMainWindow::Notify]bad alloc", "second  line 100%"}), 0);
    EXPECT_EQ(messages(day_file("")),
              (Lines{"[CMainWindow::Notify]bad alloc", "second  line 100%"}));
}

TEST_F(LogProbe, KeepsEachChannelInItsOwnFolderMadeOnFirstRecord) {
    ASSERT_EQ(run({"trace"}), 0);
    EXPECT_FALSE(fs::exists(log_root()));

    ASSERT_EQ(run({"trace", "pdf转文件 a.pdf => a.docx 成功"}), 0);
    ASSERT_EQ(run({"error", "pdf转文件: 文件[a.pdf]  错误[x]"}), 0);
    EXPECT_EQ(messages(day_file("")), (Lines{"pdf转文件 a.pdf => a.docx 成功"}));
    EXPECT_EQ(messages(day_file("ErrorLog")), (Lines{"pdf转文件: 文件[a.pdf]  错误[x]"}));
    EXPECT_FALSE(fs::exists(log_root() / "Debug"));

    ASSERT_EQ(run({"debug", "banner"}), 0);
    EXPECT_EQ(messages(day_file("Debug")), (Lines{"banner"}));
    EXPECT_EQ(messages(day_file("")).size(), 1u);
}

TEST_F(LogProbe, FindsTheLogRootUnderAProgramFolderWithAChineseName) {
    place_probe(folder_.path() / "\xe7\xa8\x8b\xe5\xba\x8f %d"); // 程序, UTF-8 on disk
    ASSERT_EQ(run({"error", "found"}), 0);
    EXPECT_EQ(messages(day_file("ErrorLog")), (Lines{"found"}));
}

TEST_F(LogProbe, WritesGbkBytesUnchanged) {
    const std::string gbk = "\xce\xc4\xbc\xfe\xd7\xaa pdf \xb3\xc9\xb9\xa6"; // 文件转 pdf 成功
    ASSERT_EQ(run({"trace", gbk}), 0);
    EXPECT_EQ(messages(day_file("")), (Lines{gbk}));
}

TEST_F(LogProbe, CutsALongMessageToTheBuffer) {
    const std::string ascii(5000, 'a');
    // 2047 bytes of two-byte characters end with half a character, which is dropped.
    std::string chinese;
    while (chinese.size() < 5000) {
        chinese += "\xd6\xd0"; // 中
    }
    ASSERT_EQ(run({"error", ascii, chinese}), 0);
    EXPECT_EQ(messages(day_file("ErrorLog")),
              (Lines{ascii.substr(0, 2047), chinese.substr(0, 2046)}));
}

TEST_F(LogProbe, SecondRunOfTheDayAppendsToTheSameFile) {
    ASSERT_EQ(run({"trace", "first run"}), 0);
    ASSERT_EQ(run({"trace", "second run"}), 0);
    EXPECT_EQ(messages(day_file("")), (Lines{"first run", "second run"}));
}

TEST_F(LogProbe, DayFileOverOneMebibyteKeepsGrowing) {
    const std::string big(1024 * 1024 + 10, 'x');
    folder_.write("log/" + today() + ".log", "[" + today() + " 00:00:00]" + big + "\n");
    ASSERT_EQ(run({"trace", "after one", "after two"}), 0);
    const Lines lines = messages(day_file(""));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "after one");
    EXPECT_EQ(lines[2], "after two");
    EXPECT_EQ(std::distance(fs::directory_iterator(log_root()), fs::directory_iterator()), 1);
}

TEST_F(LogProbe, LinesFromManyThreadsNeverInterleave) {
    ASSERT_EQ(run({"threads"}), 0);
    const Lines lines = messages(day_file("Debug"));
    EXPECT_EQ(lines.size(), 1000u);
    for (const auto& line : lines) {
        ASSERT_EQ(line, std::string(200, line.front()));
    }
}

TEST_F(LogProbe, KeepsNumbersInClassicFormatAfterSetUp) {
    ASSERT_EQ(run({"numbers"}), 0);
    EXPECT_EQ(messages(day_file("")), (Lines{"1234567 1234567 2.5"}));
}

TEST_F(LogProbe, ReturnsNormallyWhenTheLogFolderCannotBeMade) {
    folder_.write("log", "a file where the log folder belongs");
    EXPECT_EQ(run({"trace", "lost"}), 0);
    EXPECT_EQ(run({"error", "lost"}), 0);
    EXPECT_TRUE(fs::is_regular_file(log_root()));
}

// A program folder the user cannot write is an installed program's: the logs go to the user's
// state folder (its missing parents made 0700) and nothing lands in the program folder. The
// superuser writes anywhere, so there the folder is given to another user instead.
TEST_F(LogProbe, AnInstalledProgramLogsInTheUsersStateFolder) {
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(folder_.path().c_str(), 65534, 65534), 0);
    } else {
        fs::permissions(folder_.path(), fs::perms::owner_write, fs::perm_options::remove);
    }
    const fs::path state = captured_.path() / "home/.local/state";
    const auto probe = run_in({"debug", "installed"},
                              {{"XDG_STATE_HOME", state.string()}, {"HOME", std::nullopt}});
    fs::permissions(folder_.path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_FALSE(fs::exists(log_root()));
    const fs::path root = state / "kalpora/log";
    EXPECT_EQ(messages(root / "Debug" / (today() + ".log")), Lines{"installed"});
    for (const auto& folder : {captured_.path() / "home", state, state / "kalpora", root})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}

// Log folders and files are the user's alone.
TEST_F(LogProbe, FoldersAreClosedAndFilesPrivate) {
    fs::create_directories(log_root());
    fs::permissions(log_root(), fs::perms::all); // left open by an older version
    folder_.write("log/" + today() + ".log", "");
    fs::permissions(day_file(""), fs::perms::all);
    ASSERT_EQ(run({"trace", "a"}), 0);
    ASSERT_EQ(run({"error", "b"}), 0);
    for (const auto& folder : {log_root(), log_root() / "ErrorLog"}) {
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    }
    for (const auto& file : {day_file(""), day_file("ErrorLog")}) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << file;
    }
}

// Whole server replies may be logged: the token in them never reaches the file.
TEST_F(LogProbe, TokensNeverReachTheFile) {
    ASSERT_EQ(run({"debug", R"([login]reply={"success":true,"data":{"token":"s3cr3t-t0ken"}})",
                   "header token: s3cr3t-t0ken"}),
              0);
    const std::string text = test_support::read_file(day_file("Debug"));
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_EQ(messages(day_file("Debug")),
              (Lines{R"([login]reply={"success":true,"data":{"token":"<token>"}})",
                     "header token: <token>"}));
}

// "程序😀": a program folder whose name GBK cannot hold. With the emoji dropped the program would
// work in "程序", another folder: it refuses to start instead.
TEST_F(LogProbe, AProgramFolderGbkCannotHoldStopsTheProgramWithAMessage) {
    const fs::path lossy = folder_.path() / "\xe7\xa8\x8b\xe5\xba\x8f";
    place_probe(lossy.string() + "\xF0\x9F\x98\x80");
    const auto run = run_in({"error", "where?"}, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("program folder"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(lossy)) << "a folder of another name was used";
    EXPECT_FALSE(fs::exists(log_root()));
}

// Home, configuration and documents folders whose names GBK cannot hold are replaced by private
// folders under /tmp/kalpora-<uid>/, never used with the characters dropped.
TEST_F(LogProbe, UserFoldersGbkCannotHoldAreReplacedByPrivateFolders) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string fallback = "/tmp/kalpora-" + std::to_string(geteuid()) + "/";
    const std::string program = with_slash(program_folder_);
    const std::string home = (folder_.path() / "home").string();
    const std::optional<std::string> none;
    const struct {
        const char* name;
        std::map<std::string, std::optional<std::string>> env;
        std::vector<std::string> folders;
    } cases[] = {
        {"home",
         {{"HOME", home + emoji},
          {"XDG_CONFIG_HOME", none},
          {"XDG_DOCUMENTS_DIR", none},
          {"XDG_DESKTOP_DIR", none}},
         {program, fallback + "config/kalpora/", fallback + "Documents/kalpora/tmp/",
          fallback + "Desktop/"}},
        {"xdg folders",
         {{"HOME", home},
          {"XDG_CONFIG_HOME", home + "/config" + emoji},
          {"XDG_DOCUMENTS_DIR", home + "/docs" + emoji},
          {"XDG_DESKTOP_DIR", none}},
         {program, fallback + "config/kalpora/", fallback + "Documents/kalpora/tmp/",
          home + "/Desktop/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in({"folders"}, c.env);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> folders;
        for (std::size_t at = 0; at < run.out.size();) {
            const auto end = run.out.find('\n', at);
            folders.push_back(run.out.substr(at, end - at));
            at = end == std::string::npos ? run.out.size() : end + 1;
        }
        EXPECT_EQ(folders, c.folders);
    }
    EXPECT_FALSE(fs::exists(home)) << "the home folder without its emoji was used";
}

// A run that spans midnight is not covered: it would have to wait for (or fake) the clock.

} // namespace
