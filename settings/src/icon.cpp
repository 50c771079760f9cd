#include "lurvin_settings/icon.hpp"

#include <algorithm>
#include <cmath>

namespace lurvin_settings::icon {

namespace {

struct Point {
    float x, y;
};

float segment_distance(Point p, Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Coverage of a shape whose edge lies at `distance` = 0, for a soft one-pixel edge.
float cover(float distance) { return std::clamp(0.5f - distance, 0.f, 1.f); }

// Distance outside a rounded square of side `size` at the origin, corner radius r.
float rounded_square(Point p, float size, float r) {
    const float cx = std::clamp(p.x, r, size - r), cy = std::clamp(p.y, r, size - r);
    return std::hypot(p.x - cx, p.y - cy) - r;
}

// The same drawing as the sidebar logo: a teal tile, a white L with round ends and a golden
// circumflex above it, on a grid of 112 units.
std::array<std::uint8_t, SIZE * SIZE * 4> draw() {
    std::array<std::uint8_t, SIZE * SIZE * 4> out{};
    const float u = SIZE / 112.f;
    auto at = [u](float x, float y) { return Point{x * u, y * u}; };
    const Point top = at(42, 57), corner = at(42, 84), foot = at(70, 84);
    const Point left = at(43, 34), peak = at(56, 22), right = at(69, 34);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const Point p{x + 0.5f, y + 0.5f};
            const float tile = cover(rounded_square(p, SIZE, SIZE / 4.f));
            const float letter = cover(std::min(segment_distance(p, top, corner),
                                                segment_distance(p, corner, foot)) - 7 * u);
            const float mark = cover(std::min(segment_distance(p, left, peak),
                                              segment_distance(p, peak, right)) - 5 * u);
            float r = 0x0F, g = 0x85, b = 0x78;
            auto over = [&](float a, float cr, float cg, float cb) {
                r += (cr - r) * a;
                g += (cg - g) * a;
                b += (cb - b) * a;
            };
            over(letter, 255, 255, 255);
            over(mark, 0xFC, 0xD3, 0x4D);
            std::uint8_t* px = &out[(static_cast<std::size_t>(y) * SIZE + x) * 4];
            px[0] = static_cast<std::uint8_t>(std::lround(r));
            px[1] = static_cast<std::uint8_t>(std::lround(g));
            px[2] = static_cast<std::uint8_t>(std::lround(b));
            px[3] = static_cast<std::uint8_t>(std::lround(tile * 255));
        }
    return out;
}

}  // namespace

const std::array<std::uint8_t, SIZE * SIZE * 4>& pixels() {
    static const auto image = draw();
    return image;
}

}  // namespace lurvin_settings::icon
