#include "jobs/other2pdf_tab.h"

#include <algorithm>
#include <exception>

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/machine_identity.h"
#include "service_link/aspose_service.h"
#include "toolkit/container.h"
#include "toolkit/list.h"

namespace jobs {

Other2PdfTabSetup other2pdf_program_setup(boost::asio::io_context& timers, TabDialogs& dialogs,
                                          toolkit::WindowImplBase& window,
                                          ExportFolder export_folder) {
    Other2PdfTabSetup setup;
    setup.timers = &timers;
    setup.dialogs = &dialogs;
    setup.window = &window;
    setup.service = aspose_other2pdf_service(CAsposeService::instance());
    setup.office_installed = office_installed;
    setup.export_folder = std::move(export_folder);
    setup.wordcopy_dir = utility::wordcopy_dir();
    setup.com_threads = system_facts().physical_cores;
    return setup;
}

int com_job_key(int group, int index) {
    return index * kOther2PdfGroups + group;
}

} // namespace jobs

namespace {

constexpr std::array<std::string_view, jobs::kOther2PdfGroups> kHelpButtons{
    "wordComQM", "", "pptComQM", "excelComQM"};

// Whether the list holds the file already: as it was added, or by its copy's original path.
bool is_listed(const COther2PdfTab::list_type& list, const std::string& path) {
    if (list.contains_path(path))
        return true;
    const auto items = list.items();
    return std::any_of(items.begin(), items.end(), [&path](const COther2PdfTab::item_ptr& item) {
        return item->source_dir + item->file_name == path;
    });
}

} // namespace

COther2PdfTab::COther2PdfTab(jobs::Other2PdfTabSetup setup)
    : dialogs_(*setup.dialogs), window_(setup.window), service_(std::move(setup.service)),
      office_installed_(std::move(setup.office_installed)),
      export_folder_(std::move(setup.export_folder)), wordcopy_dir_(std::move(setup.wordcopy_dir)),
      com_pool_(std::make_unique<backends::CProcessThreadPool>(std::max(1, setup.com_threads))),
      ticker_(std::make_unique<jobs::GroupTicker>(
          *setup.timers, [this](int group) { return progress_tick(group); })) {
    utility::create_dir(wordcopy_dir_);
    subscription_ =
        service_->listen(this, [this](S_RPC_RESULT& result) { aspose_callback(result); });
}

COther2PdfTab::~COther2PdfTab() {
    // Nothing may call back into the tab from here on: results, ticks, pool tasks, posted work.
    subscription_.reset();
    ticker_->stop();
    com_pool_->stop();
    ui_.end();
    for (const int task : tasks_.take_all())
        service_->cancel_rpc_task(task);
}

void COther2PdfTab::DoInit() {
    if (!build_content("OtherToPdfTab.xml")) {
        RemoveAll();
        return;
    }
    cache_controls();
    listen_to_window();
}

std::unique_ptr<toolkit::CControlUI> COther2PdfTab::CreateControl(std::string_view class_name) {
    const auto group = jobs::group_of_list_class(class_name);
    if (!group)
        return nullptr;
    std::unique_ptr<list_type> list;
    if (*group == jobs::kImageGroup)
        list = std::make_unique<CImg2PdfList>();
    else
        list = std::make_unique<COther2PdfList>();
    groups_[static_cast<std::size_t>(*group)].list = list.get();
    return list;
}

COther2PdfTab::list_type* COther2PdfTab::list(int group) const {
    return jobs::is_other2pdf_group(group) ? groups_[static_cast<std::size_t>(group)].list
                                           : nullptr;
}

bool COther2PdfTab::com_mode(int group) const {
    return jobs::is_other2pdf_group(group) && com_mode_[static_cast<std::size_t>(group)];
}

void COther2PdfTab::cache_controls() {
    finish_button_ = find("finishOpenFileBtn");
    for (int g = 0; g < jobs::kOther2PdfGroups; ++g) {
        auto& group = groups_[static_cast<std::size_t>(g)];
        group.controls.set_list(group.list);
        group.controls.find_in(*this, std::to_string(g));
        const auto help = kHelpButtons[static_cast<std::size_t>(g)];
        group.help = help.empty() ? nullptr : find(help);
    }
}

void COther2PdfTab::show_group(int group) {
    current_group_ = group;
    for (const char* name : {"miscTabs", "o2pListTabs", "startTabs"})
        if (auto* tabs = dynamic_cast<toolkit::CTabLayoutUI*>(find(name)))
            tabs->SelectItem(group);
}

void COther2PdfTab::show_list(int group, bool has_items) {
    groups_[static_cast<std::size_t>(group)].controls.show_list(has_items);
}

int COther2PdfTab::group_of_control(const toolkit::CControlUI* control) const {
    for (; control != nullptr; control = control->GetParent())
        for (int g = 0; g < jobs::kOther2PdfGroups; ++g)
            if (control == groups_[static_cast<std::size_t>(g)].list)
                return g;
    return current_group_;
}

void COther2PdfTab::add_files(const std::vector<std::string>& paths) {
    try {
        const int group = current_group_;
        const auto split = jobs::split_by_extension(group, paths);
        if (split.dropped_any)
            dialogs_.hint(jobs::wrong_extension_hint(group));
        if (split.accepted.empty())
            return;
        if (!service_->is_ready()) {
            dialogs_.module_init();
            return;
        }
        for (const auto& path : split.accepted)
            add_file(path);
    } catch (const std::exception& e) {
        log_error("[COther2PdfTab::add_files]%s", e.what());
    }
}

void COther2PdfTab::add_file(const std::string& path) {
    const int group = current_group_;
    auto* list = this->list(group);
    if (list == nullptr || is_listed(*list, path))
        return;
    auto item = std::make_shared<item_type>();
    item->source_path = path;
    if (group == jobs::kWordGroup && utility::is_file_locked(path)) {
        // An office program holds the file: convert a copy, named from the service's counter.
        const auto parts = jobs::split_path(path);
        std::string copy =
            wordcopy_dir_ + std::to_string(service_->next_task_id()) + parts.file_name;
        utility::unique_path(copy);
        utility::copy_file(path, copy);
        item->source_path = copy;
    }
    const auto parts = jobs::split_path(path);
    item->file_name = parts.file_name;
    item->source_dir = parts.dir;
    item->stem = parts.stem;
    item->import_format = jobs::other2pdf_group(group).import_format;
    item->convtype = jobs::other2pdf_group(group).convtype;
    item->source_group = group;
    if (list->add_item(item) < 0)
        return;
    if (group != jobs::kImageGroup) {
        item->task_id = send_task(jobs::TaskKind::page_count, group, {item->index}, [&] {
            return service_->office_page_count(group, item->import_format, item->source_path,
                                               item->index);
        });
    }
    show_list(group, true);
}
