#pragma once
// Plain geometry values of the control model, in window pixels (origin at the window's top left).

#include <cstdint>

namespace toolkit {

struct point {
    int x = 0;
    int y = 0;
    friend bool operator==(const point&, const point&) = default;
};

struct size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const size&, const size&) = default;
};

// Half-open rectangle: contains x in [left, right) and y in [top, bottom).
struct rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    point top_left() const { return {left, top}; }
    friend bool operator==(const rect&, const rect&) = default;
};

// Colours are 0xAARRGGBB; 0 means "not set".
using colour = std::uint32_t;

} // namespace toolkit
