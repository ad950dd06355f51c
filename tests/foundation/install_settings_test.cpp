#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/install_settings.h"
#include "foundation/settings.h"
#include "platform/processes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallSettings, ReadsAddressesAndKeyFiles) {
    test_support::temp_dir folder;
    test_support::temp_dir elsewhere;
    const fs::path private_key = elsewhere.write("private.pem", "PRIVATE PEM\n");
    folder.write("keys/public.pem", "PUBLIC PEM\n");
    folder.write("kalpora.conf", "# comment line\r\n"
                                 "\r\n"
                                 "api_base_url = http://127.0.0.1:8080/\r\n"
                                 "  # indented comment=not a value\n"
                                 "site_base_url=http://127.0.0.1:8081/a=b#c/\n"
                                 "oss_upload_host=http://127.0.0.1:8082\n"
                                 "download_server=http://127.0.0.1:8083/\n"
                                 "qq_client_id=12345\n"
                                 "qq_authorize_url=http://127.0.0.1:8084/oauth2.0/authorize\n"
                                 "unknown_key=ignored\n"
                                 "line without equals sign\n"
                                 "user_record_public_key=keys/public.pem\n"
                                 "user_record_private_key=" +
                                     private_key.string() + "\n");

    const foundation::InstallSettings settings = foundation::read_install_settings(folder.path());
    EXPECT_EQ(settings.api_base_url, "http://127.0.0.1:8080/");
    EXPECT_EQ(settings.site_base_url, "http://127.0.0.1:8081/a=b#c/");
    EXPECT_EQ(settings.oss_upload_host, "http://127.0.0.1:8082");
    EXPECT_EQ(settings.download_server, "http://127.0.0.1:8083/");
    EXPECT_EQ(settings.qq_client_id, "12345");
    EXPECT_EQ(settings.qq_authorize_url, "http://127.0.0.1:8084/oauth2.0/authorize");
    EXPECT_EQ(settings.public_key_pem, "PUBLIC PEM\n");
    EXPECT_EQ(settings.private_key_pem, "PRIVATE PEM\n");
}

TEST(InstallSettings, MissingFilesLeaveFieldsEmpty) {
    test_support::temp_dir folder;
    EXPECT_EQ(foundation::read_install_settings(folder.path()).api_base_url, "");
    folder.write("kalpora.conf", "api_base_url=http://127.0.0.1/\n"
                                 "user_record_public_key=missing.pem\n");
    const foundation::InstallSettings settings = foundation::read_install_settings(folder.path());
    EXPECT_EQ(settings.api_base_url, "http://127.0.0.1/");
    EXPECT_EQ(settings.public_key_pem, "");
    EXPECT_EQ(settings.private_key_pem, "");
}

TEST(InstallSettings, WorkerMemoryBoundIsAWholeNumberOfAtLeast256MiBElseTheDefault) {
    const struct {
        const char* value;
        long long mb;
    } cases[] = {{"2048", 2048}, {" 256 ", 256}, {"255", 0},         {"-1", 0},
                 {"1.5", 0},     {"4G", 0},      {"99999999999", 0}, {"", 0}};
    for (const auto& c : cases) {
        test_support::temp_dir folder;
        folder.write("kalpora.conf", std::string("worker_memory_mb=") + c.value + "\n");
        EXPECT_EQ(foundation::read_install_settings(folder.path()).worker_memory_mb, c.mb)
            << c.value;
    }
}

TEST(InstallSettings, SetUpScriptMakesAWorkingKeyPair) {
    test_support::temp_dir folder;
    ASSERT_EQ(platform::run_and_wait(
                  {"/bin/bash", KALPORA_MAKE_INSTALL_SETTINGS, folder.path().string()}),
              0);
    const foundation::InstallSettings settings = foundation::read_install_settings(folder.path());
    EXPECT_FALSE(settings.api_base_url.empty());
    EXPECT_EQ(rsa_unseal(rsa_seal("record", settings.private_key_pem), settings.public_key_pem),
              "record");
    EXPECT_EQ(fs::status(folder.path() / "userrecord_private.pem").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(InstallSettings, ReplacementIsWhatReadersGet) {
    const foundation::InstallSettings before = foundation::install_settings();
    foundation::InstallSettings local = before;
    local.api_base_url = "http://127.0.0.1:1/";
    foundation::replace_install_settings(local);
    EXPECT_EQ(foundation::install_settings().api_base_url, "http://127.0.0.1:1/");
    foundation::replace_install_settings(before);
}

} // namespace
