#include "pdf2office/turned_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pdf2office {

box turned_box(const text_line& line, double slack, double min_thickness) {
    const double radians = line.angle * std::numbers::pi / 180;
    const double cx = line.upright.cx() + (slack / 2 * std::cos(radians));
    const double cy = line.upright.cy() + (slack / 2 * std::sin(radians));
    const double half_w = (line.upright.width() + slack) / 2;
    const double half_h = std::max(line.upright.height(), min_thickness) / 2;
    return {cx - half_w, cy - half_h, cx + half_w, cy + half_h};
}

double clockwise(double degrees) {
    const double turn = std::fmod(degrees, 360);
    return turn < 0 ? turn + 360 : turn;
}

std::string drawing_rotation(double degrees) {
    const long long rot = std::llround(clockwise(degrees) * 60000);
    return std::to_string(rot >= 21600000 ? 0 : rot);
}

} // namespace pdf2office
