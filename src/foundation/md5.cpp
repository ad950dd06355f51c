#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include <openssl/evp.h>

#include "foundation/files.h"
#include "platform/encoding.h"

namespace utility {
namespace {

constexpr std::size_t kPieceBytes = 1024;

// One MD5 computation; every failure of OpenSSL turns the digest into "".
class md5_digest {
public:
    md5_digest() : ctx_(EVP_MD_CTX_new()) {
        ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) == 1;
    }

    void update(const char* data, std::size_t size) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), data, size) == 1;
    }

    // 32 uppercase hexadecimal digits, or "" when a step failed.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), digest, &size) != 1) {
            return {};
        }
        std::string text;
        for (unsigned int i = 0; i < size; ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", digest[i]);
            text += pair;
        }
        return text;
    }

private:
    struct free_ctx {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, free_ctx> ctx_;
    bool ok_ = false;
};

} // namespace

std::string text_md5(std::string_view text) {
    try {
        md5_digest md5;
        for (std::size_t at = 0; at < text.size(); at += kPieceBytes) {
            const std::size_t size = std::min(kPieceBytes, text.size() - at);
            md5.update(text.data() + at, size);
        }
        return md5.hex();
    } catch (...) {
        return {};
    }
}

std::string file_md5(const std::string& path) {
    try {
        std::ifstream in(platform::native_path(path), std::ios::binary);
        if (!in.is_open()) {
            return {};
        }
        md5_digest md5;
        char block[kPieceBytes];
        // A read error (a folder, an I/O failure) sets badbit and ends the loop like the end does.
        while (in.read(block, sizeof block) || in.gcount() > 0) {
            md5.update(block, static_cast<std::size_t>(in.gcount()));
        }
        return in.bad() ? std::string() : md5.hex();
    } catch (...) {
        return {};
    }
}

} // namespace utility
