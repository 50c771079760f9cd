#include "lurvin_settings/theme.hpp"

#include <imgui.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

#include "lurvin_core/text.hpp"
#include "lurvin_prefs/fileio.hpp"

namespace lurvin_settings::theme {

bool DARK = false;

Rgba colour(Palette p, bool dark) {
    const auto i = static_cast<std::size_t>(p);
    return dark ? DARK_COLOURS[i] : LIGHT[i];
}

Rgba colour(Palette p) { return colour(p, DARK); }

Rgba scaled(Rgba c, float factor) {
    auto f = [factor](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(std::min(255.f, v * factor)));
    };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

Rgba straight(Rgba c) {
    if (c.a == 0) return {0, 0, 0, 0};
    auto f = [a = c.a](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(255L, std::lround(v * 255.0 / a)));
    };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

bool is_dark(lurvin_prefs::settings::Appearance appearance, std::optional<bool> system_dark) {
    using lurvin_prefs::settings::Appearance;
    switch (appearance) {
    case Appearance::Light: return false;
    case Appearance::Dark: return true;
    case Appearance::System: break;
    }
    return system_dark.value_or(false);
}

std::optional<FontFiles> choose_fonts(const std::optional<std::string>& windir,
                                      const std::function<bool(const std::string&)>& readable) {
    const std::string win = windir.value_or("C:\\Windows");
    const struct {
        std::string regular;
        std::vector<std::string> bold;
    } pairs[] = {
        {win + "\\Fonts\\segoeui.ttf", {win + "\\Fonts\\seguisb.ttf", win + "\\Fonts\\segoeuib.ttf"}},
        {"/System/Library/Fonts/Supplemental/Arial.ttf",
         {"/System/Library/Fonts/Supplemental/Arial Bold.ttf"}},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}},
    };
    for (const auto& pair : pairs) {
        if (!readable(pair.regular)) continue;
        FontFiles files{pair.regular, std::nullopt};
        for (const auto& bold : pair.bold)
            if (readable(bold)) {
                files.bold = bold;
                break;
            }
        return files;
    }
    return std::nullopt;
}

namespace {

ImVec4 vec(Palette p, bool dark) {
    const Rgba c = colour(p, dark);
    return ImVec4(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
}

// Dear ImGui draws a font at the size it was rasterised, so each family is loaded at the sizes
// its texts use and every text is drawn from the nearest one, scaled to its exact size. Regular
// text runs from 11.5 to 15 points; only bold text is larger.
// The body size first: the first font added is ImGui's default for its own widgets.
constexpr float PROPORTIONAL_SIZES[] = {13.5f, 12.f, 15.f};
constexpr float BOLD_SIZES[] = {13.5f, 12.f, 15.f, 18.f, 22.f, 26.f};
constexpr float MONOSPACE_SIZES[] = {12.5f};

struct Loaded {
    std::vector<ImFont*> proportional, bold, monospace;
};
Loaded LOADED;

// The file bytes live as long as the atlas that reads them.
std::vector<std::string>& font_data() {
    static std::vector<std::string> data;
    return data;
}

std::optional<std::string> read_whole(const std::string& path) {
    std::error_code error;
    auto bytes = lurvin_prefs::fileio::read_file(path, error);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

// Vietnamese, the punctuation, and the arrows and symbols the sidebar and the pages draw. Other
// symbols are loaded as a user's text meets them.
const ImWchar* ui_ranges() {
    static const ImWchar ranges[] = {
        0x0020, 0x00FF, 0x0102, 0x0103, 0x0110, 0x0111, 0x0128, 0x0129, 0x0168, 0x0169,
        0x01A0, 0x01A1, 0x01AF, 0x01B0, 0x0300, 0x0323, 0x1EA0, 0x1EF9, 0x2000, 0x206F,
        0x2139, 0x2139, 0x2190, 0x2190, 0x2192, 0x2192, 0x21C4, 0x21C4, 0x2302, 0x2302,
        0x2328, 0x2328, 0x232B, 0x232B, 0x2699, 0x2699, 0x26A1, 0x26A1, 0x2709, 0x2709,
        0x270F, 0x270F, 0x2750, 0x2750, 0x27F3, 0x27F3, 0xFFFD, 0xFFFD, 0,
    };
    return ranges;
}
// Characters of the user's texts that the ranges above lack (other scripts and symbols), drawn
// from the user-interface fonts when they have them, else from a fallback font that covers
// Chinese, Japanese and Korean. Only those met are loaded, not whole scripts: most users write
// none, and each script would cost every size of every family its room in the atlas.
constexpr const char* FALLBACK_FONT = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
struct Extra {
    std::set<char32_t> met;        // every character asked for, loaded or not
    std::vector<ImWchar> ranges;   // of the last atlas: one pair per character, then 0
    bool pending = false;
};
Extra EXTRA;
// Screen pixels per point: 1, or 2 on a high-density screen. Text is placed at fractions of a
// pixel across but on whole pixels down, so glyphs are rasterised at two columns per pixel and
// at the screen's rows; on a high-density screen that makes two of each per point.
int DENSITY = 1;

// `sharp` for the text the window draws all the time; the characters met in the user's texts
// may be thousands (a table of Chinese phrases), and take a fraction of the room at one sample
// a pixel.
ImFont* add_ttf(const std::string& data, float size, const ImWchar* ranges, bool merge,
                bool sharp = true) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = merge;
    config.OversampleH = sharp ? 2 : 1;
    config.OversampleV = sharp ? DENSITY : 1;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<char*>(data.data()),
                                              static_cast<int>(data.size()), size, &config, ranges);
    // The atlas keeps a copy of the file for every font added from data it does not own, a
    // megabyte or so each time; every font of a file reads the one copy of font_data instead.
    ImFontConfig& added = atlas.ConfigData.back();
    IM_FREE(added.FontData);
    added.FontData = const_cast<char*>(data.data());
    added.FontDataOwnedByAtlas = false;
    return font;
}

ImFont* add_builtin(float size) {
    ImFontConfig config;
    config.SizePixels = size;
    return ImGui::GetIO().Fonts->AddFontDefault(&config);
}

void install_fonts(const std::optional<FontFiles>& files) {
    auto& data = font_data();
    data.clear();
    data.reserve(3);  // pointers into it are handed to the atlas
    const std::string* regular = nullptr;
    const std::string* bold = nullptr;
    const std::string* fallback = nullptr;
    if (files) {
        if (auto bytes = read_whole(files->regular)) {
            data.push_back(std::move(*bytes));
            regular = &data.back();
        }
        if (regular && files->bold) {
            if (auto bytes = read_whole(*files->bold)) {
                data.push_back(std::move(*bytes));
                bold = &data.back();
            }
        }
    }
    EXTRA.ranges.clear();
    for (char32_t c : EXTRA.met) EXTRA.ranges.insert(EXTRA.ranges.end(), {ImWchar(c), ImWchar(c)});
    EXTRA.ranges.push_back(0);
    if (EXTRA.ranges.size() > 1) {
        if (auto bytes = read_whole(FALLBACK_FONT)) {
            data.push_back(std::move(*bytes));
            fallback = &data.back();
        }
    }
    // Each font of every family gets the characters met, from its own file first.
    auto extend = [&](const std::string* own, float size) {
        if (EXTRA.ranges.size() == 1) return;
        if (own) add_ttf(*own, size, EXTRA.ranges.data(), true, false);
        if (fallback) add_ttf(*fallback, size, EXTRA.ranges.data(), true, false);
    };
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    // The texture is as high as the glyphs need, not rounded up to a power of two: that would
    // leave up to half of it empty, in every copy of it.
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    LOADED = {};
    for (float size : PROPORTIONAL_SIZES) {
        LOADED.proportional.push_back(regular ? add_ttf(*regular, size, ui_ranges(), false)
                                              : add_builtin(size));
        extend(regular, size);
    }
    for (float size : BOLD_SIZES) {
        if (bold) {
            LOADED.bold.push_back(add_ttf(*bold, size, ui_ranges(), false));
            add_ttf(*regular, size, ui_ranges(), true);
        } else {
            LOADED.bold.push_back(regular ? add_ttf(*regular, size, ui_ranges(), false)
                                          : add_builtin(size));
        }
        extend(bold ? bold : regular, size);
    }
    for (float size : MONOSPACE_SIZES) {
        LOADED.monospace.push_back(add_builtin(size));
        if (regular) add_ttf(*regular, size, ui_ranges(), true);
        extend(regular, size);
    }
    atlas.Build();
}

std::optional<std::string> windir() {
    const char* value = std::getenv("WINDIR");
    if (!value) return std::nullopt;
    std::string text(value);
    if (!lurvin_core::text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

bool readable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

ImFont* font(Family family, float size) {
    const auto& list = family == Family::Bold        ? LOADED.bold
                       : family == Family::Monospace ? LOADED.monospace
                                                     : LOADED.proportional;
    ImFont* best = nullptr;
    for (ImFont* f : list)
        if (!best || std::fabs(f->FontSize - size) < std::fabs(best->FontSize - size)) best = f;
    return best ? best : ImGui::GetFont();
}

namespace {
std::optional<bool> INSTALLED_VARIANT;  // the variant whose colours ImGui holds
}

static void apply_visuals(bool dark) {
    ImGuiStyle& style = ImGui::GetStyle();
    if (dark)
        ImGui::StyleColorsDark(&style);
    else
        ImGui::StyleColorsLight(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = vec(Palette::panel, dark);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = vec(Palette::surface, dark);
    c[ImGuiCol_FrameBg] = vec(Palette::surface, dark);
    c[ImGuiCol_FrameBgHovered] = vec(Palette::faint, dark);
    c[ImGuiCol_FrameBgActive] = vec(Palette::surface, dark);
    c[ImGuiCol_TableRowBgAlt] = vec(Palette::faint, dark);
    c[ImGuiCol_TextSelectedBg] = vec(Palette::accent_soft, dark);
    c[ImGuiCol_Header] = vec(Palette::accent_soft, dark);
    c[ImGuiCol_HeaderHovered] = vec(Palette::hover, dark);
    c[ImGuiCol_Border] = vec(Palette::border, dark);
    c[ImGuiCol_Separator] = vec(Palette::border, dark);
    c[ImGuiCol_Text] = vec(Palette::text, dark);
    c[ImGuiCol_TextDisabled] = vec(Palette::muted, dark);
    c[ImGuiCol_Button] = vec(Palette::surface, dark);
    c[ImGuiCol_ButtonHovered] = vec(Palette::faint, dark);
    c[ImGuiCol_ButtonActive] = vec(Palette::hover, dark);
    c[ImGuiCol_CheckMark] = vec(Palette::accent, dark);
    c[ImGuiCol_NavHighlight] = vec(Palette::accent, dark);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
}

namespace {
std::optional<FontFiles> FILES;  // the pair chosen at install
}

void want_glyphs(std::string_view text) {
    if (LOADED.proportional.empty()) return;
    const ImFont* font = LOADED.proportional.front();
    for (char32_t c : lurvin_core::text::from_utf8(text)) {
        // ImGui holds 16-bit characters only; controls and blanks need no glyph.
        if (c < 0x21 || c > 0xFFFF || EXTRA.met.count(c)) continue;
        if (font->FindGlyphNoFallback(static_cast<ImWchar>(c))) continue;
        EXTRA.met.insert(c);
        EXTRA.pending = true;
    }
}

void set_density(float pixels_per_point) {
    const int density = pixels_per_point > 1.f ? 2 : 1;
    if (density == DENSITY) return;
    DENSITY = density;
    if (!LOADED.proportional.empty()) EXTRA.pending = true;
}

bool update_fonts() {
    if (!EXTRA.pending) return false;
    EXTRA.pending = false;
    install_fonts(FILES);
    return true;
}

void install() {
    FILES = choose_fonts(windir(), readable);
    EXTRA = {};
    install_fonts(FILES);
    ImGuiStyle& style = ImGui::GetStyle();
    style.ItemSpacing = ImVec2(10, 8);
    style.FramePadding = ImVec2(14, 6);
    style.FrameRounding = 8;
    style.FrameBorderSize = 1;
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    style.ChildRounding = 0;
    style.ScrollbarSize = 10;
    style.ScrollbarRounding = 8;
    style.GrabRounding = 8;
    apply_visuals(DARK);
    INSTALLED_VARIANT = DARK;
}

void use_variant(bool dark) {
    if (INSTALLED_VARIANT != dark) {
        apply_visuals(dark);
        INSTALLED_VARIANT = dark;
    }
    DARK = dark;
}

}  // namespace lurvin_settings::theme
