// A user record as an earlier build-folder run would have left it, for the package test:
//   seal_record seal PRIVATE_KEY_FILE RECORD   writes a record (nickname "packaged") sealed with
//                                              the key, its folder made 0700
//   seal_record read PUBLIC_KEY_FILE RECORD    prints the record's nickname; exit status 1 when
//                                              the key cannot read it
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/settings.h"
#include "foundation/settings_files.h"

namespace {

std::string file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::string verb = argv[1];
    if (verb == "seal") {
        s_user_info user;
        user.id = 7;
        user.nickname = "packaged";
        user.token = "package-test";
        user.login_type = "phone";
        user.login_type_no = 3;
        return foundation::write_user_info(argv[3], user, file_text(argv[2])) == 0 ? 0 : 1;
    }
    if (verb == "read") {
        s_user_info user;
        if (foundation::read_user_info(argv[3], file_text(argv[2]), user) != 0)
            return 1;
        std::printf("%s\n", user.nickname.c_str());
        return 0;
    }
    return 2;
}
