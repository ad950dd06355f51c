#pragma once
// The skin's shared look (internal to the Qt backend): "style.qss" of the skin, a Qt style sheet
// whose first lines name the palette ("@brand = #2B6DF8;"); the rest of the sheet refers to those
// colours as "@brand". The palette also becomes the application's QPalette, so that the colours
// of the layouts' "textcolor" and "bkcolor" (widget palettes) and the flat check marks and option
// dots agree with the sheet.
//
// User-interface thread. A skin without "style.qss" keeps Qt's own look; a malformed sheet is
// Qt's to report (it logs and ignores what it cannot parse).

#include <QString>
#include <map>

namespace toolkit::qt {

struct skin_style {
    std::map<QString, QString> variables; // "brand" -> "#2B6DF8"
    QString sheet;                        // the rules, variables replaced
};

// Splits the variable lines off the sheet and puts their values into the rules. Unknown
// variables stay as written.
skin_style parse_skin_style(const QString& text);

// Applies "style.qss" of the current skin to the application the first time a skin has one;
// later calls do nothing. Returns whether a style is in force.
bool apply_skin_style();

} // namespace toolkit::qt
