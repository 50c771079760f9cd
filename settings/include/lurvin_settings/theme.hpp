#pragma once
// The window's own look: fifteen colours in a light and a dark variant, fonts, text styles and
// spacing. `install` runs once before the first frame; `DARK` picks the variant per frame.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lurvin_prefs/settings.hpp"

struct ImFont;

namespace lurvin_settings::theme {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

enum class Palette : std::uint8_t {
    panel, sidebar, surface, border, hover, text, muted, accent, accent_fill, accent_soft,
    success, warning, warning_soft, control_off, faint,
};

inline constexpr std::array<Rgba, 15> LIGHT = {{
    {0xF5, 0xF6, 0xF8}, {0xEC, 0xEF, 0xF3}, {0xFF, 0xFF, 0xFF}, {0xE1, 0xE5, 0xEB},
    {0xE2, 0xE6, 0xEC}, {0x1F, 0x29, 0x37}, {0x66, 0x70, 0x80}, {0x0F, 0x7A, 0x6F},
    {0x0F, 0x7A, 0x6F}, {0xE3, 0xF4, 0xF1}, {0x16, 0xA3, 0x4A}, {0xD9, 0x77, 0x06},
    {0xFE, 0xF3, 0xE2}, {0xC9, 0xCF, 0xD8}, {0xF8, 0xF9, 0xFB},
}};
inline constexpr std::array<Rgba, 15> DARK_COLOURS = {{
    {0x16, 0x19, 0x1E}, {0x1C, 0x20, 0x26}, {0x22, 0x27, 0x2E}, {0x34, 0x3B, 0x45},
    {0x2C, 0x33, 0x3C}, {0xE6, 0xE9, 0xEE}, {0x9A, 0xA4, 0xB2}, {0x3C, 0xC2, 0xB1},
    {0x0F, 0x7A, 0x6F}, {0x18, 0x3B, 0x38}, {0x34, 0xD3, 0x99}, {0xF5, 0xA5, 0x24},
    {0x3A, 0x2C, 0x14}, {0x4B, 0x55, 0x63}, {0x2A, 0x30, 0x38},
}};

// The variant of the current frame; written once per frame before anything is drawn, and
// touched only by the GUI thread.
extern bool DARK;

// The colour as it is to be drawn now.
Rgba colour(Palette p);
Rgba colour(Palette p, bool dark);
// Each channel, alpha included, multiplied by `factor` and rounded (a premultiplied tint).
Rgba scaled(Rgba c, float factor);
// The same colour in the straight alpha the renderer blends with, so that a premultiplied
// tint is drawn as that colour seen through its alpha and not as a darker shade of it.
Rgba straight(Rgba premultiplied);

// Whether a frame is dark: the preference itself, or for System the system's report; without
// one the light variant is the fallback.
bool is_dark(lurvin_prefs::settings::Appearance appearance, std::optional<bool> system_dark);

// Text styles, in points.
inline constexpr float HEADING = 22.f, BODY = 13.5f, BUTTON = 13.5f, SMALL = 12.f,
                       MONOSPACE = 12.5f;

// The regular and bold font files to load, the first pair whose regular file can be read.
struct FontFiles {
    std::string regular;
    std::optional<std::string> bold;
};
// `windir` is the value of WINDIR (none when unset or not UTF-8); `readable` tells whether a
// file can be read whole.
std::optional<FontFiles> choose_fonts(const std::optional<std::string>& windir,
                                      const std::function<bool(const std::string&)>& readable);

// Font families: the user-interface font (proportional), its bold companion ahead of the
// proportional list, and the toolkit's monospace font with the user-interface font behind it.
enum class Family : std::uint8_t { Proportional, Bold, Monospace };
// The loaded font of the family nearest to `size`; callers draw it at `size`.
ImFont* font(Family family, float size);
bool readable(const std::string& path);

// Fonts, text styles, spacing and both colour variants into the current ImGui context.
void install();
// Notes the characters of a user's text that the loaded fonts lack, for the fallback font.
void want_glyphs(std::string_view text);
// The screen's pixels per point, from the window: glyphs are rasterised for it.
void set_density(float pixels_per_point);
// Between frames: rebuilds the font atlas when want_glyphs met new characters or the density
// changed. True when it did; the renderer's font texture must then be made again.
bool update_fonts();
// The frame's variant: sets DARK and switches the toolkit's widget colours when it changed.
void use_variant(bool dark);

}  // namespace lurvin_settings::theme
