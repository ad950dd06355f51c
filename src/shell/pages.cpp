#include "shell/pages.h"

#include <array>
#include <cctype>

#include "jobs/image2other_tab.h"
#include "jobs/other2pdf_tab.h"
#include "jobs/pdf2other_tab.h"
#include "jobs/pdf_options_tab.h"
#include "shell/home_tab.h"
#include "shell/main_window.h"

namespace shell {
namespace {

constexpr std::array<std::string_view, 5> kPageClasses{"HomeTab", "PDFToOtherTab", "OtherToPDFTab",
                                                       "PdfOptionsTab", "ImageToOtherTab"};

bool same_without_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<int> page_of_class(std::string_view class_name) {
    for (std::size_t i = 0; i < kPageClasses.size(); ++i)
        if (same_without_case(class_name, kPageClasses[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

std::unique_ptr<CTabUI> make_page(int page, const page_context& context) {
    switch (page) {
    case 0:
        return std::make_unique<CHomeTab>();
    case 1:
        return jobs::make_pdf2other_tab(
            context.window, context.dialogs, context.timers.context(), [&window = context.window] {
                const auto* main = dynamic_cast<const CMainWindow*>(&window);
                return main ? jobs::s_export_choice{main->use_custom_export_dir(),
                                                    main->custom_export_dir()}
                            : jobs::s_export_choice{};
            });
    case 2:
        return std::make_unique<COther2PdfTab>(jobs::other2pdf_program_setup(
            context.timers.context(), context.dialogs, context.window, [&window = context.window] {
                const auto* main = dynamic_cast<const CMainWindow*>(&window);
                return main ? jobs::s_export_choice{main->use_custom_export_dir(),
                                                    main->custom_export_dir()}
                            : jobs::s_export_choice{};
            }));
    case 3:
        return jobs::make_pdf_options_tab(
            context.window, context.dialogs, context.timers.context(), [&window = context.window] {
                const auto* main = dynamic_cast<const CMainWindow*>(&window);
                return main ? jobs::s_export_choice{main->use_custom_export_dir(),
                                                    main->custom_export_dir()}
                            : jobs::s_export_choice{};
            });
    case 4:
        return jobs::make_image2other_tab(
            context.window, context.dialogs, context.timers.context(), [&window = context.window] {
                const auto* main = dynamic_cast<const CMainWindow*>(&window);
                return main ? jobs::s_export_choice{main->use_custom_export_dir(),
                                                    main->custom_export_dir()}
                            : jobs::s_export_choice{};
            });
    default:
        return nullptr;
    }
}

} // namespace shell
