// The layout rule of an installed program and the user's own key for the user record: made on
// first use, private, reused; a record sealed with the installation's key is taken over once.
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/settings_files.h"
#include "foundation/user_record_key.h"
#include "platform/program_folder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::perms mode_of(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

std::string pem_of_new_key() {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return text;
}

s_user_info someone() {
    s_user_info user;
    user.id = 42;
    user.nickname = "\xD0\xA1\xC3\xF7"; // 小明 in GBK
    user.token = "t-0123456789";
    user.login_type = "qq";
    user.login_type_no = 1;
    return user;
}

TEST(InstalledLayout, SystemFoldersAndFoldersTheUserCannotWriteCountAsInstalled) {
    test_support::temp_dir own;
    EXPECT_FALSE(foundation::is_installed_layout(own.path()));
    // Below a temporary folder "usr" is just a name: the user's own unpacked copy.
    fs::create_directories(own.path() / "usr/lib/kalpora");
    EXPECT_FALSE(foundation::is_installed_layout(own.path() / "usr/lib/kalpora"));
    for (const char* system :
         {"/usr/lib/kalpora", "/usr/local/lib/kalpora", "/opt/kalpora", "/usr/lib/../lib/kalpora"})
        EXPECT_TRUE(foundation::is_installed_layout(system)) << system;
    EXPECT_FALSE(platform::is_system_program_folder("/usrx/lib"));
    EXPECT_TRUE(foundation::is_installed_layout(own.path() / "missing"));
    if (::geteuid() != 0) { // the superuser writes into read-only folders
        fs::permissions(own.path() / "usr/lib/kalpora",
                        fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(foundation::is_installed_layout(own.path() / "usr/lib/kalpora"));
        fs::permissions(own.path() / "usr/lib/kalpora", fs::perms::owner_all);
    }
}

TEST(InstalledLayout, MissingParentsAreMadePrivate) {
    test_support::temp_dir dir;
    ASSERT_TRUE(platform::make_missing_folders(dir.path() / ".local/state/kalpora"));
    EXPECT_EQ(mode_of(dir.path() / ".local"), fs::perms::owner_all);
    EXPECT_EQ(mode_of(dir.path() / ".local/state/kalpora"), fs::perms::owner_all);
    fs::permissions(dir.path() / ".local", fs::perms::owner_all | fs::perms::group_read);
    ASSERT_TRUE(platform::make_missing_folders(dir.path() / ".local/state"));
    EXPECT_NE(mode_of(dir.path() / ".local"), fs::perms::owner_all) << "existing ones stay";
    dir.write("file", "x");
    EXPECT_FALSE(platform::make_missing_folders(dir.path() / "file/below"));
}

class UserRecordKey : public ::testing::Test {
protected:
    test_support::temp_dir dir;
    std::string folder = dir.gbk() + "config/kalpora/tokeninfo/";
    std::string key_path = folder + foundation::kUserKeyFileName;
    std::string record_path = folder + "tessal.dat";
};

TEST_F(UserRecordKey, IsMadeOnFirstUseInAPrivateFolderAndReusedAfter) {
    EXPECT_FALSE(foundation::user_record_keys(key_path, false).ok()) << "not made unless asked";
    const auto made = foundation::user_record_keys(key_path, true);
    ASSERT_TRUE(made.ok()) << made.error();
    const fs::path file = dir.path() / "config/kalpora/tokeninfo" / foundation::kUserKeyFileName;
    EXPECT_EQ(mode_of(file), kOwnerOnly);
    EXPECT_EQ(mode_of(file.parent_path()), fs::perms::owner_all);
    EXPECT_NE(made.value().private_key_pem.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
    EXPECT_NE(made.value().public_key_pem.find("BEGIN PUBLIC KEY"), std::string::npos);

    const auto again = foundation::user_record_keys(key_path, true);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value().public_key_pem, made.value().public_key_pem);
    const std::string sealed = rsa_seal("record", made.value().private_key_pem);
    EXPECT_EQ(rsa_unseal(sealed, again.value().public_key_pem), "record");
    EXPECT_EQ(sealed.size(), 256u) << "one block of a 2048-bit key";
}

TEST_F(UserRecordKey, UnusableKeyFilesAreRefusedAndLeftAlone) {
    test_support::temp_dir other;
    const fs::path target = other.write("elsewhere.pem", pem_of_new_key());
    fs::create_directories(dir.path() / "config/kalpora/tokeninfo");
    const fs::path file = dir.path() / "config/kalpora/tokeninfo" / foundation::kUserKeyFileName;

    fs::create_symlink(target, file);
    EXPECT_FALSE(foundation::user_record_keys(key_path, true).ok()) << "a link is never followed";
    EXPECT_TRUE(fs::is_symlink(file));
    fs::remove(file);

    dir.write("config/kalpora/tokeninfo/userrecord_private.pem", "not a key");
    EXPECT_FALSE(foundation::user_record_keys(key_path, true).ok());
    EXPECT_EQ(test_support::read_file(file), "not a key") << "a damaged key is never replaced";
    fs::remove(file);

    // A key that others could read is closed before it is used.
    dir.write("config/kalpora/tokeninfo/userrecord_private.pem", pem_of_new_key());
    fs::permissions(file, kOwnerOnly | fs::perms::others_read);
    EXPECT_TRUE(foundation::user_record_keys(key_path, false).ok());
    EXPECT_EQ(mode_of(file), kOwnerOnly);
}

TEST_F(UserRecordKey, ARecordOfTheInstallationsKeyIsSealedAgainWithTheUsersOnce) {
    const auto install = foundation::user_record_keys(key_path, true); // a stand-in pair
    ASSERT_TRUE(install.ok());
    const std::string install_public = install.value().public_key_pem;
    fs::remove(dir.path() / "config/kalpora/tokeninfo" / foundation::kUserKeyFileName);
    ASSERT_EQ(foundation::write_user_info(record_path, someone(), install.value().private_key_pem),
              0);

    s_user_info read;
    ASSERT_EQ(foundation::read_user_info_own_key(record_path, key_path, install_public, read), 0);
    EXPECT_EQ(read, someone());
    const auto own = foundation::user_record_keys(key_path, false);
    ASSERT_TRUE(own.ok()) << "the user's key was made for the record";
    s_user_info check;
    EXPECT_EQ(foundation::read_user_info(record_path, own.value().public_key_pem, check), 0);
    EXPECT_EQ(check, someone());
    EXPECT_EQ(foundation::read_user_info(record_path, install_public, check), -2)
        << "the installation's key no longer reads it";

    s_user_info again;
    EXPECT_EQ(foundation::read_user_info_own_key(record_path, key_path, install_public, again), 0);
    EXPECT_EQ(again, someone());
}

TEST_F(UserRecordKey, MissingAndForeignRecordsAreReportedAsBefore) {
    const auto own = foundation::user_record_keys(key_path, true);
    ASSERT_TRUE(own.ok());
    s_user_info read;
    EXPECT_EQ(foundation::read_user_info_own_key(record_path, key_path, "", read), -1);
    // Sealed with neither key: unreadable, and nothing is written.
    ASSERT_EQ(foundation::write_user_info(record_path, someone(), pem_of_new_key()), 0);
    const std::string before =
        test_support::read_file(dir.path() / "config/kalpora/tokeninfo/tessal.dat");
    EXPECT_EQ(foundation::read_user_info_own_key(record_path, key_path, "", read), -2);
    EXPECT_EQ(read, s_user_info{});
    EXPECT_EQ(test_support::read_file(dir.path() / "config/kalpora/tokeninfo/tessal.dat"), before);
}

} // namespace
