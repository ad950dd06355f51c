// Filled areas with curves and holes: the triangles cover the area (curves flattened within the
// tolerance, holes left empty) in the drawing, the DXF and the DWG alike.
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg_readback.h"
#include "engine_runner.h"
#include "pdf2cad/arc_fit.h"
#include "pdf2cad/fill_areas.h"
#include "pdf2cad/pdf_drawing.h"
#include "pdf_writer.h"
#include "support/temp_dir.h"

namespace {

using pdf2cad::point;
using pdf2cad::segment;
using subpaths = std::vector<std::vector<segment>>;
constexpr double kPi = std::numbers::pi;

// Subpaths drawn as a PDF producer would: lines, and arcs as Bezier curves of a quarter turn at
// most.
class path {
public:
    // Starts a new subpath; line, curve and arc append to the last one, so a move must come first.
    path& move(point p) {
        parts_.emplace_back();
        pen_ = p;
        return *this;
    }
    path& line(point p) {
        // A line is kept as a segment whose handles sit on its ends, with the curve flag false;
        // operators() writes such a segment as l.
        parts_.back().push_back({false, {pen_, pen_, p, p}});
        pen_ = p;
        return *this;
    }
    path& curve(point c1, point c2, point p) {
        parts_.back().push_back({true, {pen_, c1, c2, p}});
        pen_ = p;
        return *this;
    }
    // An arc from the pen, which lies on it at angle `from` (degrees).
    path& arc(point centre, double radius, double from, double sweep) {
        // At most a quarter turn per Bezier: 360 degrees gives 4 pieces, 180 gives 2, and 100
        // gives 2 of 50. The small epsilon keeps a sweep a hair above a multiple of 90 from
        // gaining a piece.
        const int pieces = static_cast<int>(std::ceil(std::fabs(sweep) / 90 - 1e-9));
        for (int i = 0; i < pieces; ++i) {
            auto c =
                pdf2cad::arc_bezier({centre, radius, from + sweep * i / pieces, sweep / pieces});
            // Starting each piece at the pen rather than at its computed point joins it to the
            // segment before without a gap from rounding.
            c.p0 = pen_;
            parts_.back().push_back({true, c});
            pen_ = c.p3;
        }
        return *this;
    }
    // Starts at angle 0, at (cx + r, cy). Clockwise sweeps -360, which reverses the winding, so a
    // hole drawn that way cancels under the nonzero rule.
    path& circle(point centre, double radius, bool counter_clockwise = true) {
        move({centre.x + radius, centre.y});
        return arc(centre, radius, 0, counter_clockwise ? 360 : -360);
    }
    // Only three sides are drawn; the fourth, back to (x, y), comes from closing the subpath.
    // Counter-clockwise goes right, up, then left with y upwards.
    path& square(double x, double y, double side, bool counter_clockwise = true) {
        move({x, y});
        if (counter_clockwise)
            return line({x + side, y}).line({x + side, y + side}).line({x, y + side});
        return line({x, y + side}).line({x + side, y + side}).line({x + side, y});
    }
    // Counter-clockwise from the bottom edge: each straight side is followed by a quarter arc
    // whose centre lies r in from both edges. The area is w x h - (4 - pi) x r x r, the corner
    // squares less their quarter discs.
    path& rounded(double x, double y, double w, double h, double r) {
        move({x + r, y}).line({x + w - r, y}).arc({x + w - r, y + r}, r, -90, 90);
        line({x + w, y + h - r}).arc({x + w - r, y + h - r}, r, 0, 90);
        line({x + r, y + h}).arc({x + r, y + h - r}, r, 90, 90);
        return line({x, y + r}).arc({x + r, y + r}, r, 180, 90);
    }
    // An ellipse of Bezier quarters, which are no circular arcs.
    path& ellipse(point c, double a, double b) {
        // Each handle lies this fraction of its semi-axis along the tangent, scaled by a
        // horizontally and by b vertically.
        const double k = 0.5523;
        move({c.x + a, c.y});
        curve({c.x + a, c.y + k * b}, {c.x + k * a, c.y + b}, {c.x, c.y + b});
        curve({c.x - k * a, c.y + b}, {c.x - a, c.y + k * b}, {c.x - a, c.y});
        curve({c.x - a, c.y - k * b}, {c.x - k * a, c.y - b}, {c.x, c.y - b});
        return curve({c.x + k * a, c.y - b}, {c.x + a, c.y - k * b}, {c.x + a, c.y});
    }

    const subpaths& parts() const { return parts_; }

    // The path as PDF operators, each subpath closed.
    std::string operators() const {
        std::string out;
        char text[160];
        // Each subpath becomes m at its first segment's start, then l or c per segment with four
        // decimals, then h, which adds the closing edge that square and the other shapes leave
        // out.
        for (const auto& part : parts_) {
            std::snprintf(text, sizeof text, "%.4f %.4f m ", part.front().points.p0.x,
                          part.front().points.p0.y);
            out += text;
            for (const auto& s : part) {
                const auto& c = s.points;
                if (s.curve)
                    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f %.4f %.4f c ", c.p1.x,
                                  c.p1.y, c.p2.x, c.p2.y, c.p3.x, c.p3.y);
                else
                    std::snprintf(text, sizeof text, "%.4f %.4f l ", c.p3.x, c.p3.y);
                out += text;
            }
            out += "h ";
        }
        return out;
    }

private:
    subpaths parts_;
    point pen_{};
};

// The letter B: a straight back, two round bowls, and a D-shaped hole in each bowl.
path letter_b(double x, double y) {
    // The outline runs 60 along the bottom, round two half circles of radius 40 stacked up the
    // right side, and back along the top to x, then closes down the back: 60 x 160 plus one whole
    // disc of radius 40. Each hole is a 40 by 40 square whose right side is a half circle of
    // radius 20. The holes are drawn the same way round as the outline, so nonzero would fill them
    // and only even-odd leaves them empty.
    path b;
    b.move({x, y}).line({x + 60, y}).arc({x + 60, y + 40}, 40, -90, 180);
    b.arc({x + 60, y + 120}, 40, -90, 180).line({x, y + 160});
    for (const double up : {0.0, 80.0})
        b.move({x + 20, y + up + 20})
            .line({x + 60, y + up + 20})
            .arc({x + 60, y + up + 40}, 20, -90, 180)
            .line({x + 20, y + up + 60});
    return b;
}

// Half the absolute cross product: (0,0), (4,0), (0,3) gives 6.
double triangle_area(const std::vector<point>& c) {
    return std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y) -
                     (c[1].y - c[0].y) * (c[2].x - c[0].x)) /
           2;
}

// The point is inside when the three edge cross products share a sign, which works for either
// winding; a zero counts as inside, so edges and corners belong to the triangle.
bool in_triangle(const std::vector<point>& c, point p) {
    const auto side = [](point a, point b, point q) {
        return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    };
    const double d1 = side(c[0], c[1], p), d2 = side(c[1], c[2], p), d3 = side(c[2], c[0], p);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// How many of the solids hold the point, edges included (a quadrilateral as its two triangles).
int cover(const std::vector<pdf2cad::solid>& solids, point p) {
    int count = 0;
    for (const auto& s : solids) {
        const auto& c = s.corners;
        // A solid counts once at most, because the two tests are joined by || before the bool is
        // added. A point on a quad's own diagonal counts 1, but a point on an edge shared by two
        // solids counts 2.
        count += in_triangle({c[0], c[1], c[2]}, p) ||
                 (c.size() == 4 && in_triangle({c[0], c[2], c[3]}, p));
    }
    return count;
}

double solids_area(const std::vector<pdf2cad::solid>& solids) {
    double area = 0;
    for (const auto& s : solids) {
        // A quadrilateral is split along its corner 0 to corner 2 diagonal, the same way cover
        // splits it.
        area += triangle_area({s.corners[0], s.corners[1], s.corners[2]});
        if (s.corners.size() == 4)
            area += triangle_area({s.corners[0], s.corners[2], s.corners[3]});
    }
    return area;
}

// Every subpath is flattened on its own, but all outlines go to add_fills together, on layer 0, so
// holes can be set against the outlines around them.
pdf2cad::drawing fills_of(const subpaths& parts, pdf2cad::fill_rule rule, double tolerance) {
    std::vector<pdf2cad::fill_outline> outlines;
    for (const auto& part : parts)
        outlines.push_back(pdf2cad::outline_of(part, tolerance));
    pdf2cad::drawing content;
    pdf2cad::add_fills(content, outlines, 0, rule);
    return content;
}

// The tolerance for an A4 page, which the tolerance test shows to be 5e-5 of the page diagonal:
// about 0.052 points.
const double kA4Tolerance = pdf2cad::fill_tolerance(595, 842);

// Each shape's triangles against its exact area: arcs flattened inside their circles by at most
// the tolerance, so the area falls short (or, for a hole, is over) by less than the tolerance
// times the arcs' length. Points inside lie in a triangle, points in a hole or outside in none.
TEST(FillAreas, CurvedAndHoledShapesBecomeTrianglesOfTheirArea) {
    using enum pdf2cad::fill_rule;
    // turn times a radius is a circumference; each slack is the circumference of all arcs times
    // the tolerance, and straight-edged cases allow only 1e-9.
    const double disc = kPi * 50 * 50, hole = kPi * 25 * 25, turn = 2 * kPi;
    path ellipses;
    ellipses.ellipse({0, 0}, 40, 60).ellipse({0, 0}, 25, 45);
    // Each case gives a shape, its fill rule, its exact area, how far the solids may miss that
    // area, points that must be filled and points that must stay empty.
    struct {
        const char* name;
        path shape;
        pdf2cad::fill_rule rule;
        double area, slack;
        std::vector<point> filled, empty;
    } const cases[] = {
        {"circle",
         path().circle({0, 0}, 50),
         nonzero,
         disc,
         turn * 50 * kA4Tolerance,
         {{0, 0}, {49, 0}, {0, -49}},
         {{50.1, 0}, {36, 36}}},
        {"rounded rectangle",
         path().rounded(0, 0, 200, 100, 20),
         nonzero,
         200 * 100 - (4 - kPi) * 20 * 20,
         turn * 20 * kA4Tolerance,
         {{100, 50}, {1, 50}, {199, 99 - 20}},
         {{1, 1}, {199, 99}}},
        {"pie slice of 60 degrees",
         path().move({0, 0}).line({50, 0}).arc({0, 0}, 50, 0, 60),
         nonzero,
         disc / 6,
         turn * 50 / 6 * kA4Tolerance,
         {{30, 10}, {20, 25}},
         {{10, 30}, {-1, 1}}},
        {"ring, even-odd",
         path().circle({0, 0}, 50).circle({0, 0}, 25),
         even_odd,
         disc - hole,
         turn * 75 * kA4Tolerance,
         {{40, 0}, {0, -30}, {-26, 0}},
         {{0, 0}, {24, 0}, {60, 0}}},
        {"ring, nonzero, the hole drawn the other way",
         path().circle({0, 0}, 50).circle({0, 0}, 25, false),
         nonzero,
         disc - hole,
         turn * 75 * kA4Tolerance,
         {{40, 0}, {-26, 0}},
         {{0, 0}, {17, 17}}},
        {"ring, nonzero, both drawn the same way: the rule fills the middle",
         path().circle({0, 0}, 50).circle({0, 0}, 25),
         nonzero,
         disc,
         turn * 75 * kA4Tolerance,
         {{40, 0}, {0, 0}, {17, 17}},
         {{51, 0}}},
        {"square with a square hole",
         path().square(0, 0, 100).square(30, 30, 40),
         even_odd,
         100 * 100 - 40 * 40,
         1e-9,
         {{12.3, 7.1}, {91.7, 52.9}, {47.3, 88.1}},
         {{50, 50}, {31, 69}}},
        {"square with a square hole the other way, nonzero",
         path().square(0, 0, 100).square(30, 30, 40, false),
         nonzero,
         100 * 100 - 40 * 40,
         1e-9,
         {{12.3, 7.1}, {52.1, 13.3}},
         {{50, 50}}},
        {"square, hole, and an island in the hole",
         path().square(0, 0, 100).square(20, 20, 60).square(40, 40, 20),
         even_odd,
         100 * 100 - 60 * 60 + 20 * 20,
         1e-9,
         {{12.3, 7.1}, {50.3, 49.1}},
         {{30, 30}, {70, 50}}},
        {"letter B with two holes",
         letter_b(0, 0),
         even_odd,
         60 * 160 + kPi * 40 * 40 - 2 * (40 * 40 + kPi * 20 * 20 / 2),
         (turn * 40 + turn * 20) * kA4Tolerance,
         {{10, 80}, {95, 40}, {40, 70}, {70, 150}},
         {{40, 40}, {40, 120}, {75, 40}, {75, 120}, {101, 80}}},
        {"letter O of two ellipses, which are not arcs: the outline's polyline is filled",
         ellipses,
         even_odd,
         kPi * (40 * 60 - 25 * 45),
         0.005 * kPi * (40 * 60 - 25 * 45),
         {{32, 0}, {0, 52}, {0, -52}},
         {{0, 0}, {20, 0}, {0, 40}}},
        {"two squares apart",
         path().square(0, 0, 2).square(5, 5, 2),
         nonzero,
         8,
         1e-9,
         {{1, 1}, {6, 6}},
         {{3.5, 3.5}}},
    };
    // ASSERT_FALSE returns from the whole test, so a case that yields no solids also stops the
    // cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = fills_of(c.shape.parts(), c.rule, kA4Tolerance);
        ASSERT_FALSE(content.solids.empty());
        const double area = solids_area(content.solids);
        EXPECT_NEAR(area, c.area, c.slack);
        for (const auto& p : c.filled)
            EXPECT_GE(cover(content.solids, p), 1) << p.x << " " << p.y;
        for (const auto& p : c.empty)
            EXPECT_EQ(cover(content.solids, p), 0) << p.x << " " << p.y;
    }
}

// Random holes, squares and circles drawn either way round, in a square or a circle: the holes
// block each other's way to the outline, yet every shape is cut into triangles of its area with
// nothing in any hole.
TEST(FillAreas, ManyRandomHolesStayEmpty) {
    // The fixed seed makes the 60 rounds the same on every run.
    std::mt19937 random(29);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Odd rounds use a circle of radius 500 as the outline and even rounds a square of side
        // 1000; both contain the circle of radius 480 round (500, 500) in which holes are placed.
        const bool round_outline = round % 2 == 1;
        path shape;
        if (round_outline)
            shape.circle({500, 500}, 500);
        else
            shape.square(0, 0, 1000);
        double area = round_outline ? kPi * 500 * 500 : 1000 * 1000;
        // The length of all circular edges, which bounds how far flattening may move the area.
        double arcs = round_outline ? 2 * kPi * 500 : 0;
        struct hole {
            point centre;
            double size;
        };
        std::vector<hole> holes;
        const int wanted = std::uniform_int_distribution<int>(1, 30)(random);
        // Up to 400 tries to place the wanted number of holes, so crowded rounds end with fewer.
        for (int tries = 0; tries < 400 && static_cast<int>(holes.size()) < wanted; ++tries) {
            const hole h{{100 + 800 * unit(random), 100 + 800 * unit(random)},
                         5 + 40 * unit(random)};
            // A hole is kept only when its centre's distance plus 1.5 times its size stays within
            // 480, and its centre is more than 1.5 times the two sizes from every other hole. A
            // square's half diagonal is about 1.41 times its size, so squares as well as circles
            // touch neither each other nor the outline.
            bool free = std::hypot(h.centre.x - 500, h.centre.y - 500) + h.size * 1.5 < 480;
            for (const auto& other : holes)
                free =
                    free && std::hypot(h.centre.x - other.centre.x, h.centre.y - other.centre.y) >
                                1.5 * (h.size + other.size);
            if (!free)
                continue;
            holes.push_back(h);
            // The direction is random, and under even-odd it must not matter.
            const bool forward = unit(random) < 0.5;
            if (unit(random) < 0.5) {
                shape.square(h.centre.x - h.size, h.centre.y - h.size, 2 * h.size, forward);
                area -= 4 * h.size * h.size;
            } else {
                shape.circle(h.centre, h.size, forward);
                area -= kPi * h.size * h.size;
                arcs += 2 * kPi * h.size;
            }
        }
        const auto content = fills_of(shape.parts(), pdf2cad::fill_rule::even_odd, kA4Tolerance);
        // The corner count after flattening decides the outcome: past kMaxFillCorners the fill
        // must give no solids at all.
        size_t corners = 0;
        for (const auto& part : shape.parts())
            corners += pdf2cad::outline_of(part, kA4Tolerance).corners.size();
        if (corners > pdf2cad::kMaxFillCorners) {
            EXPECT_TRUE(content.solids.empty()) << "past the bound, " << corners << " corners";
            continue;
        }
        ASSERT_FALSE(content.solids.empty()) << holes.size() << " holes, " << corners << " corners";
        // The 1e-6 covers rounding in rounds with only square holes in the square, where the arc
        // length is 0.
        EXPECT_NEAR(solids_area(content.solids), area, arcs * kA4Tolerance + 1e-6);
        // Each hole is probed at its centre and at 0.6 of its size to the right and downwards,
        // inside both a square (half side equal to size) and a circle.
        for (const auto& h : holes)
            for (const point p : {h.centre, point{h.centre.x + 0.6 * h.size, h.centre.y},
                                  point{h.centre.x, h.centre.y - 0.6 * h.size}})
                EXPECT_EQ(cover(content.solids, p), 0) << p.x << " " << p.y;
    }
}

// A finer tolerance gives more corners and an area closer to the circle's.
TEST(FillAreas, TheToleranceSetsHowCloseTheArcsAreFollowed) {
    // fill_tolerance is 5e-5 of the page diagonal. A page of 20000 by 20000, whose diagonal would
    // give about 1.41, gets exactly kMaxFillTolerance instead.
    EXPECT_NEAR(pdf2cad::fill_tolerance(595, 842), 5e-5 * std::hypot(595, 842), 1e-12);
    EXPECT_EQ(pdf2cad::fill_tolerance(20000, 20000), pdf2cad::kMaxFillTolerance);
    const auto circle = path().circle({0, 0}, 100);
    double last_gap = 1e9;
    size_t last_count = 0;
    // At each tenfold finer tolerance, the flattened circle stays inside the true one, misses its
    // area by less than circumference times tolerance, misses by less than before, and needs more
    // solids.
    for (const double tolerance : {1.0, 0.1, 0.01}) {
        SCOPED_TRACE(tolerance);
        const auto content = fills_of(circle.parts(), pdf2cad::fill_rule::nonzero, tolerance);
        const double gap = kPi * 100 * 100 - solids_area(content.solids);
        EXPECT_GT(gap, 0) << "inside the circle";
        EXPECT_LT(gap, 2 * kPi * 100 * tolerance);
        EXPECT_LT(gap, last_gap);
        EXPECT_GT(content.solids.size(), last_count);
        last_gap = gap;
        last_count = content.solids.size();
    }
}

// What cannot be filled with certainty stays an outline: a curve that crosses itself, subpaths
// that overlap, a group of more corners than the bound (while a separate subpath of the same path
// is still filled).
TEST(FillAreas, CrossingOrOverlongOutlinesStayOutlines) {
    using enum pdf2cad::fill_rule;
    // The last case's tolerance of 1e-6 breaks the circle of radius 100 into more corners than the
    // bound, so only the separate square of side 10, area 100, is filled.
    struct {
        const char* name;
        path shape;
        double tolerance;
        double area; // what is still filled
    } const cases[] = {
        {"a curve with a loop", path().move({0, 0}).curve({150, 80}, {-50, 80}, {100, 0}),
         kA4Tolerance, 0},
        {"overlapping circles", path().circle({0, 0}, 50).circle({40, 0}, 50), kA4Tolerance, 0},
        {"overlapping squares", path().square(0, 0, 4).square(2, 2, 4), kA4Tolerance, 0},
        {"a circle touching its hole", path().circle({0, 0}, 50).circle({25, 0}, 25), kA4Tolerance,
         0},
        {"a circle past the corner bound beside a square",
         path().circle({0, 0}, 100).square(200, 0, 10), 1e-6, 100},
    };
    for (const auto& c : cases) {
        // Each case is run under both rules, and neither may fill it.
        for (const auto rule : {nonzero, even_odd}) {
            SCOPED_TRACE(c.name);
            const auto content = fills_of(c.shape.parts(), rule, c.tolerance);
            EXPECT_NEAR(solids_area(content.solids), c.area, 1e-9);
        }
    }
}

// The filled shapes of a PDF page through the program: the DXF's solids cover each shape's area
// under the fill rule the page asks for, the outlines are those of the stroked shape, and both
// readers find the same solids in the DWG.
class FilledShapes : public ::testing::Test {
protected:
    // A fresh folder per test for the PDFs and drawings.
    test_support::temp_dir dir;
};

struct page_shape {
    const char* colour; // red, green and blue, which name the layer
    const char* layer;
    path shape;
    const char* fill; // f or f*
    double area;      // 0: stays an outline
};

// Seven shapes, each in its own colour: a disc; a ring under f*; the same ring under f, with both
// circles one way round so it fills whole; a square with a hole; a rounded rectangle; the letter
// B; and a looped curve that must stay an outline.
std::vector<page_shape> page_shapes() {
    const double disc = kPi * 40 * 40, hole = kPi * 20 * 20;
    return {
        {"0 0 1", "COLOR_0000FF", path().circle({100, 700}, 40), "f", disc},
        {"1 0 0", "COLOR_FF0000", path().circle({250, 700}, 40).circle({250, 700}, 20), "f*",
         disc - hole},
        {"1 0 1", "COLOR_FF00FF", path().circle({400, 700}, 40).circle({400, 700}, 20), "f", disc},
        {"0 0.6 0", "COLOR_009900", path().square(50, 450, 100).square(80, 480, 40), "f*",
         100 * 100 - 40 * 40},
        {"0.6 0 0.6", "COLOR_990099", path().rounded(200, 450, 200, 100, 20), "f",
         200 * 100 - (4 - kPi) * 20 * 20},
        {"0 0.6 0.6", "COLOR_009999", letter_b(100, 200), "f*",
         60 * 160 + kPi * 40 * 40 - 2 * (40 * 40 + kPi * 20 * 20 / 2)},
        {"0.6 0.6 0", "COLOR_999900",
         path().move({300, 250}).curve({450, 330}, {250, 330}, {400, 250}), "f", 0},
    };
}

// Entity kinds by layer, and the solids' area by layer.
struct dxf_summary {
    // Layer, then entity type, then count.
    std::map<std::string, std::map<std::string, int>> kinds;
    std::map<std::string, double> area;
};

double dxf_solid_area(const engines_test::cad_entity& e) {
    // DXF corners run 1, 2, 4, 3 round the area; a triangle repeats its third.
    const auto& p = e.points;
    // Reordered so the corners run round the solid, then summed by the shoelace formula: (0,0),
    // (1,0), (0,1), (1,1) become (0,0), (1,0), (1,1), (0,1), area 1. A triangle's repeated corner
    // adds an edge of length zero and no area.
    const std::pair<double, double> round[] = {p[0], p[1], p[3], p[2]};
    double twice = 0;
    for (int i = 0; i < 4; ++i)
        twice +=
            round[i].first * round[(i + 1) % 4].second - round[(i + 1) % 4].first * round[i].second;
    return std::fabs(twice) / 2;
}

TEST_F(FilledShapes, BecomeTheSameSolidsInTheDxfAndInBothDwgReaders) {
    const auto shapes = page_shapes();
    std::string fills, strokes;
    for (const auto& s : shapes) {
        // The same geometry is written twice, filled with rg and the shape's fill operator, and
        // stroked with RG and S, so the outlines can be compared.
        fills += std::string(s.colour) + " rg " + s.shape.operators() + s.fill + "\n";
        strokes += std::string(s.colour) + " RG " + s.shape.operators() + "S\n";
    }
    // Writes a one-page PDF and converts page 1 to 1 as DXF (format 0); the arguments are input,
    // output, format, first page and last page.
    const auto convert = [this](const std::string& name, const std::string& operators) {
        const auto pdf = dir.path() / (name + ".pdf"), dxf = dir.path() / (name + ".dxf");
        engines_test::write_pdf(pdf, {operators});
        EXPECT_EQ(
            engines_test::run_engine(ENGINE_PATH, {pdf.string(), dxf.string(), "0", "1", "1"}), 0);
        return engines_test::read_dxf(test_support::read_file(dxf));
    };
    const auto from_dxf = convert("fills", fills);
    const auto summary = [](const engines_test::cad_content& dxf) {
        dxf_summary out;
        for (const auto& e : dxf.entities) {
            ++out.kinds[e.layer][e.type];
            if (e.type == "SOLID")
                out.area[e.layer] += dxf_solid_area(e);
        }
        return out;
    };
    auto filled = summary(from_dxf), stroked = summary(convert("strokes", strokes));
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.layer);
        // Arcs are followed within the page's tolerance; the DXF rounds to four decimals.
        EXPECT_NEAR(filled.area[s.layer], s.area, 2 * kPi * 120 * kA4Tolerance + 0.05);
        // A layer holds solids exactly when its shape should be filled; the looped curve's layer
        // holds none.
        EXPECT_EQ(filled.kinds[s.layer].count("SOLID") > 0, s.area > 0);
        // Without its solids, a filled layer holds the same kinds and counts of entity as the
        // stroked one, because the fill keeps the outline.
        auto outline = filled.kinds[s.layer];
        outline.erase("SOLID");
        EXPECT_EQ(outline, stroked.kinds[s.layer]) << "the outline is the stroked shape's";
    }

    // The DXF checks have already run; only the DWG part is skipped.
    if (const auto missing = engines_test::dwg_readers_missing())
        GTEST_SKIP() << "cannot read DWG files back: " << *missing;
    // fills.pdf is the file convert wrote; format 1 makes a DWG of it.
    const auto pdf = dir.path() / "fills.pdf", dwg = dir.path() / "fills.dwg";
    ASSERT_EQ(engines_test::run_engine(ENGINE_PATH, {pdf.string(), dwg.string(), "1", "1", "1"}),
              0);
    const auto read = engines_test::read_dwg_files({dwg});
    // Each of the two readers' views must list the DXF's entities in the same order, with points
    // within 6e-5, a little over the DXF's rounding to four decimals.
    for (const auto& view : {read[0].first, read[0].second}) {
        SCOPED_TRACE(view.reader);
        ASSERT_EQ(view.error, "");
        EXPECT_EQ(view.status, 0);
        ASSERT_EQ(view.entities.size(), from_dxf.entities.size());
        for (size_t i = 0; i < view.entities.size(); ++i) {
            const auto &got = view.entities[i], &want = from_dxf.entities[i];
            ASSERT_EQ(got.type, want.type) << i;
            EXPECT_EQ(got.layer, want.layer) << i;
            ASSERT_EQ(got.points.size(), want.points.size()) << i;
            for (size_t k = 0; k < want.points.size(); ++k) {
                EXPECT_NEAR(got.points[k].first, want.points[k].first, 6e-5) << i;
                EXPECT_NEAR(got.points[k].second, want.points[k].second, 6e-5) << i;
            }
        }
    }
}

} // namespace
