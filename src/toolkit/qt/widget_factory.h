#pragma once
// Widgets for the program's own control classes (for example the web view): a factory registered
// under a control class name (CControlUI::GetClass) makes the native widget of such controls; the
// backend then places, shows and hides it like any other. Only code that may use Qt includes this.
// User-interface thread.

#include <QWidget>
#include <functional>
#include <string>

#include "toolkit/control.h"

namespace toolkit::qt {

using widget_factory = std::function<QWidget*(CControlUI& control, QWidget* parent)>;

void register_widget_factory(const std::string& class_name, widget_factory factory);
// The factory for a class name, or an empty function.
widget_factory find_widget_factory(const std::string& class_name);

} // namespace toolkit::qt
