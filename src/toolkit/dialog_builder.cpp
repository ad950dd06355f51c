#include "toolkit/dialog_builder.h"

#include <functional>
#include <map>
#include <tinyxml2.h>

#include "foundation/log.h"
#include "foundation/text.h"
#include "toolkit/attribute_values.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"
#include "toolkit/edit.h"
#include "toolkit/gif_anim.h"
#include "toolkit/label.h"
#include "toolkit/list.h"
#include "toolkit/menu.h"
#include "toolkit/paint_manager.h"
#include "toolkit/progress.h"

namespace toolkit {
namespace {

constexpr int kMaxIncludeDepth = 8;

// Elements that carry settings of the window rather than controls.
bool is_window_setting(std::string_view name) {
    return name == "Font" || name == "Default" || name == "Style" || name == "Image";
}

std::unique_ptr<CControlUI> make_builtin(std::string_view name) {
    using factory = std::function<std::unique_ptr<CControlUI>()>;
    static const std::map<std::string, factory, std::less<>> builtins = {
        {"Control", [] { return std::make_unique<CControlUI>(); }},
        {"Container", [] { return std::make_unique<CContainerUI>(); }},
        {"VerticalLayout", [] { return std::make_unique<CVerticalLayoutUI>(); }},
        {"HorizontalLayout", [] { return std::make_unique<CHorizontalLayoutUI>(); }},
        {"TabLayout", [] { return std::make_unique<CTabLayoutUI>(); }},
        {"Label", [] { return std::make_unique<CLabelUI>(); }},
        {"Text", [] { return std::make_unique<CTextUI>(); }},
        {"Button", [] { return std::make_unique<CButtonUI>(); }},
        {"Option", [] { return std::make_unique<COptionUI>(); }},
        {"CheckBox", [] { return std::make_unique<CCheckBoxUI>(); }},
        {"Edit", [] { return std::make_unique<CEditUI>(); }},
        {"Combo", [] { return std::make_unique<CComboUI>(); }},
        {"ListLabelElement", [] { return std::make_unique<CListLabelElementUI>(); }},
        {"Progress", [] { return std::make_unique<CProgressUI>(); }},
        {"List", [] { return std::make_unique<CListUI>(); }},
        {"ListHeader", [] { return std::make_unique<CListHeaderUI>(); }},
        {"ListHeaderItem", [] { return std::make_unique<CListHeaderItemUI>(); }},
        {"ListContainerElement", [] { return std::make_unique<CListContainerElementUI>(); }},
        {"GifAnim", [] { return std::make_unique<CGifAnimUI>(); }},
        {"Menu", [] { return std::make_unique<CMenuUI>(); }},
        {"MenuElement", [] { return std::make_unique<CMenuElementUI>(); }},
    };
    auto it = builtins.find(name);
    return it == builtins.end() ? nullptr : it->second();
}

bool convert(const tinyxml2::XMLElement& element, layout_node& node, int depth, std::string& error);

bool include(const tinyxml2::XMLElement& element, layout_node& node, int depth,
             std::string& error) {
    const char* source = element.Attribute("source");
    if (!source || depth >= kMaxIncludeDepth) {
        error = "Include without source, or nested too deeply";
        return false;
    }
    auto text = CPaintManagerUI::LoadResource(utility::utf8_to_gbk(source));
    if (!text) {
        error = std::string("missing included file ") + source;
        return false;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
        error = std::string("malformed included file ") + source;
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (std::string_view(root->Name()) == "Window") {
        root = root->FirstChildElement();
        while (root && is_window_setting(root->Name()))
            root = root->NextSiblingElement();
        if (!root) {
            error = std::string("empty included file ") + source;
            return false;
        }
    }
    return convert(*root, node, depth + 1, error);
}

bool convert(const tinyxml2::XMLElement& element, layout_node& node, int depth,
             std::string& error) {
    if (std::string_view(element.Name()) == "Include")
        return include(element, node, depth, error);
    node.class_name = element.Name();
    for (auto* a = element.FirstAttribute(); a; a = a->Next())
        node.attributes.emplace_back(a->Name(), utility::utf8_to_gbk(a->Value()));
    for (auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (is_window_setting(child->Name()))
            continue;
        layout_node sub;
        if (!convert(*child, sub, depth, error))
            return false;
        node.children.push_back(std::move(sub));
    }
    return true;
}

std::unique_ptr<CControlUI> instantiate(const layout_node& node, IDialogBuilderCallback* callback) {
    auto control = make_builtin(node.class_name);
    if (!control && callback)
        control = callback->CreateControl(node.class_name);
    if (!control) {
        log_error("[CDialogBuilder::Create]unknown control class %s", node.class_name.c_str());
        return nullptr;
    }
    for (const auto& [name, value] : node.attributes)
        control->SetAttribute(name, value);
    auto* container = dynamic_cast<CContainerUI*>(control.get());
    for (const auto& child : node.children) {
        auto made = instantiate(child, callback);
        if (!made)
            continue;
        if (container)
            container->Add(std::move(made));
        else
            log_error("[CDialogBuilder::Create]%s cannot hold %s", node.class_name.c_str(),
                      child.class_name.c_str());
    }
    return control;
}

void apply_window(const layout_node& window, CPaintManagerUI& manager) {
    for (const auto& [name, value] : window.attributes) {
        if (name == "size")
            manager.SetClientSize(detail::parse_size(value));
        else if (name == "caption")
            manager.SetCaptionHeight(detail::parse_rect(value).bottom);
    }
}

} // namespace

std::shared_ptr<const layout_node> parse_layout(std::string_view utf8_xml, std::string& error) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(utf8_xml.data(), utf8_xml.size()) != tinyxml2::XML_SUCCESS ||
        !doc.RootElement()) {
        error = doc.ErrorStr() ? doc.ErrorStr() : "malformed layout";
        return nullptr;
    }
    auto root = std::make_shared<layout_node>();
    if (!convert(*doc.RootElement(), *root, 0, error))
        return nullptr;
    return root;
}

std::unique_ptr<CControlUI> CDialogBuilder::Create(std::string_view skin_file,
                                                   IDialogBuilderCallback* callback,
                                                   CPaintManagerUI* manager) {
    auto text = CPaintManagerUI::LoadResource(skin_file);
    if (!text) {
        error_ = "missing layout file " + std::string(skin_file);
        log_error("[CDialogBuilder::Create]%s", error_.c_str());
        return nullptr;
    }
    return CreateFromText(*text, callback, manager);
}

std::unique_ptr<CControlUI> CDialogBuilder::CreateFromText(std::string_view utf8_xml,
                                                           IDialogBuilderCallback* callback,
                                                           CPaintManagerUI* manager) {
    std::string error;
    auto parsed = parse_layout(utf8_xml, error);
    if (!parsed) {
        error_ = error;
        log_error("[CDialogBuilder::Create]%s", error_.c_str());
        return nullptr;
    }
    parsed_ = std::move(parsed);
    return Build(callback, manager);
}

std::unique_ptr<CControlUI> CDialogBuilder::Create(IDialogBuilderCallback* callback,
                                                   CPaintManagerUI* manager) {
    if (!parsed_) {
        error_ = "nothing parsed yet";
        return nullptr;
    }
    return Build(callback, manager);
}

std::unique_ptr<CControlUI> CDialogBuilder::Build(IDialogBuilderCallback* callback,
                                                  CPaintManagerUI* manager) {
    const layout_node* root = parsed_.get();
    if (root->class_name == "Window") {
        if (manager)
            apply_window(*root, *manager);
        root = root->children.empty() ? nullptr : &root->children.front();
    }
    auto control = root ? instantiate(*root, callback) : nullptr;
    error_ = control ? "" : "the layout has no control that can be made";
    return control;
}

} // namespace toolkit
