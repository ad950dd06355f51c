#include "shell/command_line_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "foundation/files.h"
#include "foundation/log.h"
#include "platform/encoding.h"
#include "shell/main_window.h"
#include "toolkit/button.h"
#include "toolkit/container.h"
#include "toolkit/paint_manager.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

struct ExtensionRoute {
    std::string_view extension;
    int page;
    std::string_view option;
};

constexpr std::array<ExtensionRoute, 10> kRoutes{{
    {".pdf", kPdfToOtherPage, ""},
    {".doc", kOtherToPdfPage, "fromWordOpt"},
    {".docx", kOtherToPdfPage, "fromWordOpt"},
    {".png", kOtherToPdfPage, "fromImageOpt"},
    {".jpg", kOtherToPdfPage, "fromImageOpt"},
    {".jpeg", kOtherToPdfPage, "fromImageOpt"},
    {".ppt", kOtherToPdfPage, "fromPptOpt"},
    {".pptx", kOtherToPdfPage, "fromPptOpt"},
    {".xls", kOtherToPdfPage, "fromExcelOpt"},
    {".xlsx", kOtherToPdfPage, "fromExcelOpt"},
}};

// Qt's own command-line options that take a value as the next argument.
constexpr std::array<std::string_view, 10> kQtOptionsWithValue{
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",     "-qmljsdebugger",
    "-qwindowgeometry", "-geometry",           "-style",         "-stylesheet", "-display"};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool takes_value(std::string_view option) {
    if (option.starts_with("--"))
        option.remove_prefix(1);
    return std::find(kQtOptionsWithValue.begin(), kQtOptionsWithValue.end(), option) !=
           kQtOptionsWithValue.end();
}

void select_group(CTabUI& page, const std::string& option_name) {
    auto* option = dynamic_cast<toolkit::COptionUI*>(
        toolkit::CPaintManagerUI::FindSubControlByName(&page, option_name));
    if (option == nullptr)
        return;
    // As the home page does: the group's settings are shown even when it was selected already.
    option->Selected(false, false);
    option->Selected(true, true);
}

} // namespace

std::optional<FileDestination> destination_of(const fs::path& file) {
    const std::string extension = lower(file.extension().string());
    for (const auto& route : kRoutes)
        if (route.extension == extension)
            return FileDestination{route.page, std::string(route.option)};
    return std::nullopt;
}

std::vector<FileBatch> batches_of(const std::vector<fs::path>& files) {
    std::vector<FileBatch> batches;
    for (const auto& file : files) {
        const auto destination = destination_of(file);
        if (!destination)
            continue;
        auto batch = std::find_if(batches.begin(), batches.end(), [&](const FileBatch& b) {
            return b.destination == *destination;
        });
        if (batch == batches.end())
            batch = batches.insert(batches.end(), FileBatch{*destination, {}});
        batch->files.push_back(file);
    }
    return batches;
}

std::vector<fs::path> command_line_files(const std::vector<std::string>& arguments,
                                         const fs::path& working_folder,
                                         std::vector<std::string>& missing) {
    std::vector<fs::path> files;
    bool options_over = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!options_over && argument == "--") {
            options_over = true;
            continue;
        }
        if (!options_over && argument.size() > 1 && argument.front() == '-') {
            if (takes_value(argument))
                ++i;
            continue;
        }
        if (argument.empty())
            continue;
        const fs::path file = (working_folder / argument).lexically_normal();
        std::error_code error;
        if (fs::is_regular_file(file, error))
            files.push_back(file);
        else
            missing.push_back(argument);
    }
    return files;
}

InstanceRequest instance_request_for(const std::vector<fs::path>& files,
                                     std::vector<std::string>& left_out) {
    InstanceRequest request{InstanceCommand::raise, {}};
    if (files.empty())
        return request;
    request.command = InstanceCommand::open_files;
    std::size_t frame_size = encode_instance_message(request).size();
    for (const auto& file : files) {
        const std::string& path = file.native();
        const std::size_t added = 4 + path.size(); // its length, then its bytes
        if (request.paths.size() == kMaxPaths || path.size() > kMaxPathBytes ||
            frame_size + added > kMaxInstanceMessage) {
            left_out.push_back(path);
            continue;
        }
        frame_size += added;
        request.paths.push_back(path);
    }
    return request;
}

void open_files(CMainWindow& window, const std::vector<fs::path>& files) {
    for (const auto& file : files)
        if (!destination_of(file))
            log_debug("[open_files]no page takes %s", platform::gbk_path(file).c_str());
    auto* main_tabs =
        dynamic_cast<toolkit::CTabLayoutUI*>(window.GetPaintManager().FindControl("mainTabs"));
    const auto tabs = window.tabs();
    const auto batches = batches_of(files);
    // The last batch first, so that the first file's page and group are the ones left showing.
    for (auto batch = batches.rbegin(); batch != batches.rend(); ++batch) {
        const auto page = tabs.find(batch->destination.page);
        if (page == tabs.end() || page->second == nullptr || main_tabs == nullptr)
            continue;
        main_tabs->SelectItem(batch->destination.page);
        if (!batch->destination.option.empty())
            select_group(*page->second, batch->destination.option);
        log_debug("[open_files]page %d %s takes %zu files", batch->destination.page,
                  batch->destination.option.c_str(), batch->files.size());
        page->second->add_files(foundation::to_gbk_paths(batch->files));
    }
}

} // namespace shell
