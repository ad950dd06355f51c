/*
 * Loads the skin's "style.qss" once and turns it into the application's style, palette, font and
 * style sheet. parse_skin_style only works on text: it splits the "@name = value;" lines from the
 * rules and writes each value into the rules. apply_skin_style loads the resource and puts Fusion
 * inside flat_style. It then sets the palette built from the variables, the "font" family and
 * finally the sheet. A static flag makes every later call return at once.
 */
#include "toolkit/qt/skin_style.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>
#include <algorithm>
#include <vector>

#include "toolkit/paint_manager.h"
#include "toolkit/qt/flat_style.h"

namespace toolkit::qt {
namespace {

// Gives the variable's value if QColor can parse it, for example "#2B6DF8". A missing or
// unparsable variable gives the fallback instead.
QColor colour(const skin_style& style, const char* name, const QColor& otherwise) {
    auto it = style.variables.find(QString::fromLatin1(name));
    QColor parsed = it == style.variables.end() ? QColor() : QColor(it->second);
    return parsed.isValid() ? parsed : otherwise;
}

// Starts from the current application palette, so any role the skin leaves out keeps Qt's value.
// "surface" falls back to white, not to the palette, and fills Base, Button, the tooltips and the
// highlighted text alike.
QPalette palette_of(const skin_style& style) {
    QPalette p = QApplication::palette();
    QColor text = colour(style, "text", p.color(QPalette::WindowText));
    QColor surface = colour(style, "surface", Qt::white);
    p.setColor(QPalette::Window, colour(style, "window", p.color(QPalette::Window)));
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::Button, surface);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, text);
    p.setColor(QPalette::PlaceholderText, colour(style, "muted", text));
    // "brand" colours both the selection here and the links below.
    p.setColor(QPalette::Highlight, colour(style, "brand", p.color(QPalette::Highlight)));
    p.setColor(QPalette::HighlightedText, surface);
    p.setColor(QPalette::Mid, colour(style, "border", p.color(QPalette::Mid)));
    p.setColor(QPalette::Midlight, colour(style, "track", p.color(QPalette::Midlight)));
    p.setColor(QPalette::AlternateBase, colour(style, "rowalt", p.color(QPalette::AlternateBase)));
    p.setColor(QPalette::Link, colour(style, "brand", p.color(QPalette::Link)));
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, text);
    // All three disabled text roles share one colour. A disabled highlight takes "brandlight", or
    // that same disabled colour if the skin has none.
    QColor disabled = colour(style, "disabledtext", p.color(QPalette::Disabled, QPalette::Text));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, colour(style, "brandlight", disabled));
    return p;
}

} // namespace

skin_style parse_skin_style(const QString& text) {
    // Static, so the pattern is compiled only once. A definition must fill the whole line and end
    // with ";". For example "  @brand = #2B6DF8;" gives "brand" -> "#2B6DF8". If a name repeats,
    // its last value wins.
    static const QRegularExpression definition(
        R"(^\s*@([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([^;]*);\s*$)");
    skin_style style;
    QStringList rules;
    for (const QString& line : text.split('\n')) {
        auto match = definition.match(line);
        if (match.hasMatch())
            style.variables[match.captured(1)] = match.captured(2).trimmed();
        else
            rules << line;
    }
    // Longest names first, so that "@brandlight" is not read as "@brand" + "light".
    std::vector<std::pair<QString, QString>> by_length(style.variables.begin(),
                                                       style.variables.end());
    std::sort(by_length.begin(), by_length.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    style.sheet = rules.join('\n');
    // Each replace changes every occurrence. Because "brandlight" is replaced before "brand", no
    // "@brandlight" is left over for the shorter name to split.
    for (const auto& [name, value] : by_length)
        style.sheet.replace('@' + name, value);
    return style;
}

bool apply_skin_style() {
    static bool applied = false;
    if (applied)
        return true;
    // Without the file, nothing changes and the flag stays unset. A later call can then still
    // apply the sheet of a skin that has one.
    auto text = CPaintManagerUI::LoadResource("style.qss");
    if (!text)
        return false;
    skin_style style = parse_skin_style(QString::fromUtf8(text->data(), qsizetype(text->size())));
    QApplication::setStyle(new flat_style(QStyleFactory::create("Fusion")));
    QApplication::setPalette(palette_of(style));
    // The value without its double quotes becomes the only family. Size and weight stay those of
    // the current font; for example @font = "Noto Sans"; gives Noto Sans.
    if (auto font = style.variables.find("font"); font != style.variables.end()) {
        QFont base = QApplication::font();
        base.setFamilies(QStringList{QString(font->second).remove('"')});
        QApplication::setFont(base);
    }
    qApp->setStyleSheet(style.sheet);
    applied = true;
    return true;
}

} // namespace toolkit::qt
