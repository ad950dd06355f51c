#pragma once
// What a table cell's text means as a spreadsheet value: a number, a percentage, a date or text.

#include <string>
#include <string_view>

namespace pdf2office {

struct cell_value {
    enum class kind { text, number, percent, date } type = kind::text;
    double number = 0; // percentages as fractions: "12.5%" is 0.125
    int year = 0, month = 0, day = 0;
    int decimals = 0;           // digits after the decimal point in the text
    bool grouped = false;       // thousands separators in the text
    std::string format() const; // Excel number format that shows the value as the text did
};

// "1,234.50", "-7", "(12)", "¥30", "12.5%", "2024-01-31", "2024/1/31", "2024年1月31日". Numbers
// with a leading zero ("007") stay text: they are codes.
cell_value parse_cell(std::string_view text);

} // namespace pdf2office
