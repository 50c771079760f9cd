#pragma once
// The drawing pieces every page is built from. Immediate mode: each call draws at the current
// layout position of the ImGui window, takes the space it uses, and reports this frame's
// clicks. Colours come from the palette in the variant of the frame. Buttons are known by their
// text within ImGui's current ID scope, so the rows of a list push an ID of their own.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lurvin_settings/theme.hpp"

namespace lurvin_settings::widgets {

using theme::Family;
using theme::Palette;
using theme::Rgba;

struct Response {
    bool clicked = false;
    bool hovered = false;
    bool changed = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the widget's rectangle on screen
};

// --- Layout: space, labels, rows, frames ------------------------------------------------

// Advances the layout by n points (negative pulls the next item closer).
void space(float n);
// A text label; in a top-down region it wraps at the region's width.
void label(std::string_view text, Family family, float size, Rgba colour);
// The width left in the current region.
float available_width();
// Runs `content` with the region no wider than `max_width`.
void limit_width(float max_width, const std::function<void()>& content);
// A left-to-right row whose items are centred on a line `height` high (0: the interaction
// height); with `wrap` an item that does not fit starts a new line.
void row(const std::function<void()>& items, float spacing = -1, bool wrap = false,
         float height = 0);
// A top-down group; inside a row it stands as one item, aligned to the row's top.
void column(const std::function<void()>& content, float spacing_y = -1);
// Positions ImGui's cursor for a toolkit widget of this size in the current layout (rows and
// the right part of split_row included); the widget is expected to follow at once.
void place(float width, float height);

struct FrameStyle {
    float margin_x = 18, margin_y = 18;
    float radius = 12;
    Rgba fill;
    float stroke_width = 1;
    Rgba stroke;
};
// A filled, outlined frame around `content`, as wide as the region.
void frame(const FrameStyle& style, const std::function<void()>& content);
// The divider between the rows of a card.
void divider();
// Two columns of equal width.
void columns(const std::function<void()>& left, const std::function<void()>& right);

// --- The kit ----------------------------------------------------------------------------

void section(std::string_view text);
void muted(std::string_view text);
void title(std::string_view text, float size);
Response primary_button(std::string_view text);
Response secondary_button(std::string_view text);
Response toggle(bool& on, float scale = 1.f);
void status_dot(Palette colour, std::string_view text);
void status_dot(Rgba colour, std::string_view text);
// The height of a status line in a region of this width.
float status_height(std::string_view text, float width);
Response keycap(std::string_view text);
void example(std::string_view keys, std::string_view result);
bool option_card(bool selected, std::string_view title, std::string_view description,
                 std::string_view example_text);
void logo(float size);
// A tooltip at the pointer, wrapped at a readable width.
void tooltip(std::string_view text);
void card(const std::function<void()>& content);
void split_row(float right_width, const std::function<void()>& left,
               const std::function<void()>& right);
void setting_row(std::string_view title, std::string_view description);
// A settings row: title and description on the left, a switch bound to `flag` at the right.
Response toggle_row(std::string_view title, std::string_view description, bool& flag,
                    bool enabled = true);

// The segmented control over the labels; `current` is an index, changed on a click.
bool segmented_index(const void* id, int& current, const std::vector<std::string_view>& labels);
template <class T>
bool segmented(T& current, std::initializer_list<std::pair<T, std::string_view>> options) {
    std::vector<std::string_view> labels;
    int index = -1, i = 0;
    for (const auto& [value, text] : options) {
        labels.push_back(text);
        if (value == current) index = i;
        ++i;
    }
    if (!segmented_index(&current, index, labels)) return false;
    current = std::data(options)[index].first;
    return true;
}

// A click took rows out of a list or put rows in, so that others slid under the pointer: the
// kit's controls take no click whose press comes within the double-click interval of the
// press that did it. The second half of a double click then does not act on another row.
void rows_moved();

// Something drawn in this frame moves (a switch sliding, a spinner): the window then draws
// the next frame at once instead of waiting for input.
void keep_animating();
bool animating();

// Texts the pieces need, apart from drawing.
std::string upper(std::string_view text);
std::vector<std::string_view> split_keys(std::string_view keys);
// The icon as the loaded fonts can draw it: characters beyond the Basic Multilingual Plane
// have a stand-in of similar shape.
std::string_view drawable_icon(std::string_view icon);

}  // namespace lurvin_settings::widgets
