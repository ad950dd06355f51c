#include "convertservice/leftovers.h"

#include <string>
#include <system_error>
#include <type_traits>

#include "platform/encoding.h"

namespace convertservice {

std::optional<std::filesystem::path> output_folder(const s_service_request& request) {
    return std::visit(
        [](const auto& a) -> std::optional<std::filesystem::path> {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, s_pdf_to_jpeg_pages_request>)
                return platform::native_path(a.folder);
            else if constexpr (std::is_same_v<T, s_image_to_jpeg_request>)
                return platform::native_path(a.jpeg).parent_path();
            else if constexpr (requires { a.output; })
                return platform::native_path(a.output).parent_path();
            else
                return std::nullopt;
        },
        request.args);
}

void remove_leftovers(const s_service_request& request, pid_t pid) {
    try {
        const auto folder = output_folder(request);
        if (!folder || folder->empty())
            return;
        const std::string mark = ".part" + std::to_string(pid);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
            const std::string name = entry.path().filename().string();
            const auto at = name.rfind(mark);
            // "<name>.part<pid>" or "<name>.part<pid>.<n>", never a longer pid
            if (at != std::string::npos &&
                (at + mark.size() == name.size() || name[at + mark.size()] == '.'))
                std::filesystem::remove(entry.path(), error);
        }
    } catch (const std::exception&) {
        // leftovers that cannot be listed stay
    }
}

} // namespace convertservice
