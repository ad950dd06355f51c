/*
 * Keeps a map from control class names to widget factories, filled by registration and read by
 * lookups.
 */
#include "toolkit/qt/widget_factory.h"

#include <map>

namespace toolkit::qt {
namespace {

std::map<std::string, widget_factory>& factories() {
    // A function-local static is built on its first use, so registering during static
    // initialisation still finds it ready.
    static std::map<std::string, widget_factory> registered;
    return registered;
}

} // namespace

void register_widget_factory(const std::string& class_name, widget_factory factory) {
    // Registering a name again replaces the earlier factory.
    factories()[class_name] = std::move(factory);
}

widget_factory find_widget_factory(const std::string& class_name) {
    auto it = factories().find(class_name);
    // For an unknown name this returns an empty function, which tests false.
    return it == factories().end() ? widget_factory() : it->second;
}

} // namespace toolkit::qt
