#include "foundation/user_record_key.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "foundation/folders.h"
#include "foundation/install_settings.h"
#include "platform/encoding.h"
#include "platform/program_folder.h"
#include "platform/runtime_dir.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

constexpr int kKeyBits = 2048;

struct pkey_deleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct bio_deleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;
using bio_ptr = std::unique_ptr<BIO, bio_deleter>;

// Closes a descriptor on every path out.
struct descriptor {
    int fd = -1;
    ~descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

Failure failure(const std::string& what, const std::string& path, int error = 0) {
    std::string message = "the user record key " + path + " " + what;
    if (error != 0) {
        message += std::string(": ") + std::strerror(error);
    }
    return Failure{message};
}

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

pkey_ptr read_private_key(const std::string& pem) {
    bio_ptr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    pkey_ptr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        return nullptr;
    }
    return key;
}

// Both halves as PEM texts: the private one in the PKCS #1 ("traditional") form that the
// installation's key files have, the public one as SubjectPublicKeyInfo.
std::optional<RecordKeys> key_texts(EVP_PKEY* key) {
    bio_ptr private_bio(BIO_new(BIO_s_mem()));
    bio_ptr public_bio(BIO_new(BIO_s_mem()));
    if (!private_bio || !public_bio ||
        PEM_write_bio_PrivateKey_traditional(private_bio.get(), key, nullptr, nullptr, 0, nullptr,
                                             nullptr) != 1 ||
        PEM_write_bio_PUBKEY(public_bio.get(), key) != 1) {
        return std::nullopt;
    }
    return RecordKeys{bio_text(public_bio.get()), bio_text(private_bio.get())};
}

// The key file's text. It must be a regular file of ours (a link is never followed); a file that
// others could read is closed to 0600 first, through the descriptor.
Result<std::string> read_key_file(const fs::path& file, const std::string& shown) {
    descriptor in{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) {
        return failure("cannot be opened", shown, errno);
    }
    struct stat info {};
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return failure("is not a file", shown);
    }
    if (info.st_uid != ::geteuid()) {
        return failure("belongs to another user", shown);
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(in.fd, S_IRUSR | S_IWUSR) != 0) {
        return failure("cannot be closed to other users", shown, errno);
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failure("cannot be read", shown, errno);
        }
        if (got == 0 || text.size() > 64 * 1024) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

Result<void> write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return Failure{std::strerror(errno)};
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

// Writes the new key whole under a temporary name (0600 from its creation) and links it into
// place, which never replaces a file that appeared meanwhile: EEXIST is reported as such.
Result<void> place_key_file(const fs::path& file, const std::string& pem,
                            const std::string& shown) {
    const fs::path temporary = file.string() + "." + std::to_string(::getpid()) + ".new";
    descriptor out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR)};
    if (out.fd < 0) {
        return failure("cannot be written", shown, errno);
    }
    const Result<void> written = write_all(out.fd, pem);
    const bool synced = written.ok() && ::fsync(out.fd) == 0;
    const int linked = synced ? ::link(temporary.c_str(), file.c_str()) : -1;
    const int link_error = errno;
    ::unlink(temporary.c_str());
    if (!written.ok()) {
        return failure("cannot be written (" + written.error() + ")", shown);
    }
    if (linked != 0) {
        return failure("cannot be put in place", shown, synced ? link_error : 0);
    }
    return {};
}

Result<RecordKeys> make_key_file(const fs::path& file, const std::string& shown) {
    const fs::path folder = file.parent_path();
    if (!platform::make_missing_folders(folder.parent_path()) ||
        platform::make_private_folder(folder) != platform::private_folder_status::ok) {
        return failure("has no private folder to be made in", shown);
    }
    pkey_ptr key(EVP_RSA_gen(kKeyBits));
    const auto texts = key ? key_texts(key.get()) : std::nullopt;
    if (!texts) {
        return failure("cannot be generated", shown);
    }
    if (auto placed = place_key_file(file, texts->private_key_pem, shown); !placed.ok()) {
        return Failure{placed.error()};
    }
    return *texts;
}

} // namespace

Result<RecordKeys> user_record_keys(const std::string& key_path, bool create) {
    try {
        const fs::path file = platform::native_path(key_path);
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 && errno == ENOENT) {
            if (!create) {
                return failure("does not exist yet", key_path);
            }
            auto made = make_key_file(file, key_path);
            if (made.ok() || ::lstat(file.c_str(), &info) != 0) {
                return made;
            }
            // Another caller made it first: that one is the user's key.
        }
        const Result<std::string> text = read_key_file(file, key_path);
        if (!text.ok()) {
            return Failure{text.error()};
        }
        const pkey_ptr key = read_private_key(text.value());
        auto texts = key ? key_texts(key.get()) : std::nullopt;
        if (!texts) {
            return failure("holds no RSA private key", key_path);
        }
        return *texts;
    } catch (const std::exception& e) {
        return failure("cannot be used", key_path + " (" + e.what() + ")");
    }
}

Result<RecordKeys> sealing_keys(bool create) {
    if (!runs_installed()) {
        const InstallSettings settings = install_settings();
        return RecordKeys{settings.public_key_pem, settings.private_key_pem};
    }
    return user_record_keys(utility::token_dir() + kUserKeyFileName, create);
}

} // namespace foundation
