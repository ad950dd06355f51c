#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

void* library_symbol(const std::filesystem::path& path, const char* name, std::string& error) {
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot load " + path.string();
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym(library, name);
    if (!symbol) {
        const char* reason = ::dlerror();
        error = reason ? reason : std::string("no symbol ") + name;
    }
    return symbol;
}

} // namespace platform
