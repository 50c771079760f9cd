/*
 * Draws the settings window's controls and layout on top of Dear ImGui. A control measures its
 * text, takes a rectangle from allocate, passes it to sense if it can be clicked, and then paints
 * into the window's draw list. LINES is the shared layout state: row and split_row push a Line,
 * run their callback and pop it, then report the whole size to ImGui, while an empty stack means
 * ImGui's own top-down cursor is in charge. Containers put back the cursor, edges and styles they
 * change. Everything has to run inside an ImGui window on one thread, since the globals have no
 * lock.
 */
#include "lurvin_settings/widgets.hpp"

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"

namespace lurvin_settings::widgets {

namespace {

constexpr float INTERACTION_HEIGHT = 28.f;
constexpr double ANIMATION_TIME = 1.0 / 12.0;

// ImGui lays out top-down only; rows and the right part of a split row keep their own cursor
// here, and every piece of the kit takes its rectangle through `allocate`.
enum class Dir { Right, Left };
// The cursor of one row. Going right, x is the right end of the last item and right_edge is the
// limit; going left, x is the left end of the last item and x_start is the limit. first suppresses
// the spacing before the opening item, and line_height stays 0 until an item arrives.
struct Line {
    Dir dir;
    float x_start, x, y_top, y, height, line_height = 0, spacing, right_edge;
    bool wrap, first = true;
    float x_max, x_min;
    float tallest = 0;  // the tallest item so far
};
// The innermost row is last. A reference to its Line is invalid once a nested row pushes another,
// so take LINES.back() again after running a callback.
std::vector<Line> LINES;

// Applies ImGui's global alpha by hand, since draw list calls do not. An alpha of 255 under a
// style alpha of 0.6 becomes 153.
ImU32 col(Rgba c) {
    const float alpha = ImGui::GetStyle().Alpha;  // faded while disabled
    return IM_COL32(c.r, c.g, c.b, static_cast<int>(std::lround(c.a * alpha)));
}
ImU32 col(Palette p) { return col(theme::colour(p)); }

ImDrawList* draw() { return ImGui::GetWindowDrawList(); }

float region_right() { return ImGui::GetCurrentWindow()->WorkRect.Max.x; }

// Lines after the first of a wrapping row are as high as its tallest item.
void new_line(Line& line) {
    // x_max is left alone, so the row's final width covers its widest line. first is set again, so
    // the next item starts at x_start with no spacing before it.
    line.y += line.line_height + ImGui::GetStyle().ItemSpacing.y;
    line.x = line.x_start;
    line.line_height = 0;
    line.height = line.tallest;
    line.first = true;
}

// The rectangle of the next item of this size, in whatever layout is current. In the
// top-down layout the item is sized at once; inside a row the row sizes itself at its end.
ImRect allocate(ImVec2 size) {
    if (LINES.empty()) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // Read before ItemSize, which moves the cursor on to the next line.
        const ImVec2 pos = window->DC.CursorPos;
        ImGui::ItemSize(size);
        return ImRect(pos, pos + size);
    }
    Line& line = LINES.back();
    if (line.dir == Dir::Right) {
        if (!line.first) line.x += line.spacing;
        // The spacing is already in x, so this tests the item's real right end. With an edge at
        // 300, x at 250, spacing 8 and an item 60 wide, 318 is too far and the item moves down.
        // The first item of a line stays where it is, however wide, as a new line would give it no
        // more room.
        if (line.wrap && !line.first && line.x + size.x > line.right_edge) {
            line.x -= line.spacing;
            new_line(line);
        }
        // Centres the item in the row: one 18 high in a row of 28 starts 5 below the top. An item
        // taller than the row starts at the top instead of above it.
        const float y = line.y + std::max(0.f, (line.height - size.y) / 2);
        ImRect rect(ImVec2(line.x, y), ImVec2(line.x + size.x, y + size.y));
        line.x += size.x;
        line.x_max = std::max(line.x_max, line.x);
        line.tallest = std::max(line.tallest, size.y);
        line.line_height = std::max(line.line_height, std::max(line.height, size.y));
        line.first = false;
        return rect;
    }
    // Mirrors the case above with x as the item's right end, so the first item asked for is the
    // rightmost. From x at 500 an item 40 wide spans 460 to 500, and with spacing 8 a following
    // one 100 wide spans 352 to 452.
    if (!line.first) line.x -= line.spacing;
    const float y = line.y + std::max(0.f, (line.height - size.y) / 2);
    ImRect rect(ImVec2(line.x - size.x, y), ImVec2(line.x, y + size.y));
    line.x -= size.x;
    line.x_min = std::min(line.x_min, line.x);
    line.line_height = std::max(line.line_height, std::max(line.height, size.y));
    line.first = false;
    return rect;
}

// Kept with the window, so that it ends with the window's context.
ImGuiID rows_moved_key() { return ImHashStr("##rows-moved"); }

// True for one double-click time after the press that rows_moved recorded. The second click of a
// double click then cannot hit a control that has just slid under the pointer. With 0.3 seconds, a
// press at 10.0 blocks clicks until 10.3. The default of -FLT_MAX makes a window with no record
// count as settled.
bool settling() {
    const ImGuiContext& g = *GImGui;
    const float moved_at = ImGui::GetStateStorage()->GetFloat(rows_moved_key(), -FLT_MAX);
    return g.Time - moved_at < g.IO.MouseDoubleClickTime;
}

// The rectangle as an item that senses clicks; clicked, hovered.
std::pair<bool, bool> sense(const ImRect& rect, ImGuiID id) {
    // ItemAdd runs even while settling, so ImGui still knows the item's rectangle. It returns
    // false for an item that is clipped away, which then reports neither click nor hover.
    if (!ImGui::ItemAdd(rect, id) || settling()) return {false, false};
    bool hovered = false, held = false;
    const bool clicked = ImGui::ButtonBehavior(rect, id, &hovered, &held);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return {clicked, hovered};
}

// The work rectangle's right edge moved in for a part of the page, and put back after.
struct Narrow {
    ImGuiWindow* window;
    float work, content;
    // Taking the smaller edge means that nested uses can narrow further but not widen. The window
    // is remembered so that the destructor restores the same one, and nested objects have to end
    // in reverse order, as scopes do.
    explicit Narrow(float right) : window(ImGui::GetCurrentWindow()) {
        work = window->WorkRect.Max.x;
        content = window->ContentRegionRect.Max.x;
        window->WorkRect.Max.x = std::min(work, right);
        window->ContentRegionRect.Max.x = std::min(content, right);
    }
    ~Narrow() {
        window->WorkRect.Max.x = work;
        window->ContentRegionRect.Max.x = content;
    }
    Narrow(const Narrow&) = delete;
    Narrow& operator=(const Narrow&) = delete;
};

// A wrap of 0 means a single line, broken only at newlines. Pass draw_text the same font, size and
// wrap, or the drawn text will not match the rectangle measured here. The explicit end pointer is
// needed because a string_view need not end in a zero byte.
ImVec2 text_size(std::string_view text, Family family, float size, float wrap = 0) {
    ImFont* font = theme::font(family, size);
    return font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

void draw_text(ImVec2 pos, std::string_view text, Family family, float size, ImU32 colour,
               float wrap = 0) {
    ImFont* font = theme::font(family, size);
    draw()->AddText(font, size, pos, colour, text.data(), text.data() + text.size(), wrap);
}

// A move between two values that began at start, in ImGui's clock in seconds.
struct Anim {
    float from = 0, to = 0;
    double start = 0;
};
std::unordered_map<ImGuiID, Anim>& animations() {
    static std::unordered_map<ImGuiID, Anim> map;
    return map;
}

int ANIMATING_FRAME = -1;  // the last frame that drew something in motion

// The toolkit's animated value for a flag: linear over the animation time after each change.
float animate(ImGuiID id, bool on) {
    const double now = ImGui::GetTime();
    const float target = on ? 1.f : 0.f;
    // A new entry starts at its target, so a control that appears already switched on is drawn in
    // place without moving.
    auto [it, fresh] = animations().try_emplace(id, Anim{target, target, now});
    Anim& a = it->second;
    auto value = [&](const Anim& x) {
        const double t = std::clamp((now - x.start) / ANIMATION_TIME, 0.0, 1.0);
        return static_cast<float>(x.from + (x.to - x.from) * t);
    };
    // A change in mid-motion sets out from the value shown at that moment, which avoids a jump.
    // Turned on and then off again 1/24 of a second later, it goes from 0.5 back to 0 over a full
    // animation time.
    if (!fresh && a.to != target) a = Anim{value(a), target, now};
    const float t = value(a);
    // Short of the target, another frame has to be drawn even if no input arrives.
    if (t != a.to) keep_animating();
    return t;
}

Response response(const ImRect& rect, bool clicked, bool hovered) {
    return {clicked, hovered, false, rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y};
}

}  // namespace

// Call this when rows shift under the pointer, in the same window as the controls, because the
// record lives in the current window's storage. It stores the time of the last left press rather
// than the present, since the double-click time is counted from that press.
void rows_moved() {
    ImGui::GetStateStorage()->SetFloat(rows_moved_key(),
                                       static_cast<float>(GImGui->IO.MouseClickedTime[0]));
}

void keep_animating() { ANIMATING_FRAME = ImGui::GetFrameCount(); }
// Holds just for the frame in which keep_animating was called, so ask after the controls are drawn
// and before the next frame begins.
bool animating() { return ANIMATING_FRAME == ImGui::GetFrameCount(); }

// --- Texts ------------------------------------------------------------------------------

std::string upper(std::string_view text) {
    return lurvin_core::text::to_utf8(lurvin_core::unicode::to_upper(lurvin_core::text::from_utf8(text)));
}

// Splits at each single space, so "a  b" with two spaces gives "a", an empty piece and "b", and an
// empty text gives one empty piece. The pieces point into keys, which has to outlive them.
std::vector<std::string_view> split_keys(std::string_view keys) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space_at = keys.find(' ', start);
        if (space_at == std::string_view::npos) {
            pieces.push_back(keys.substr(start));
            return pieces;
        }
        pieces.push_back(keys.substr(start, space_at - start));
        start = space_at + 1;
    }
}

std::string_view drawable_icon(std::string_view icon) {
    // Dear ImGui is built here with 16-bit characters.
    if (icon == "\U0001F3E0") return "\u2302";  // house
    if (icon == "\U0001F5D6") return "\u2750";  // window
    if (icon == "\U0001F501") return "\u21C4";  // repeat
    return icon;
}

// --- Layout -----------------------------------------------------------------------------

void space(float n) {
    // Inside a row the space runs along the row's direction instead of downwards. A negative n
    // draws the next item closer, as example does between its keycaps.
    if (!LINES.empty()) {
        Line& line = LINES.back();
        line.x += line.dir == Dir::Right ? n : -n;
        return;
    }
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += n;
    // Moving the cursor alone does not enlarge the content, so without this a space at the end of
    // a group or window would be missing from its measured height.
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

// The room left in the current layout. In a row it does not deduct the spacing that allocate will
// add before the next item.
float available_width() {
    if (!LINES.empty()) {
        const Line& line = LINES.back();
        return line.dir == Dir::Right ? line.right_edge - line.x : line.x - line.x_start;
    }
    return ImGui::GetContentRegionAvail().x;
}

namespace {

// In a wrapping row a long label flows on over the following lines, broken at spaces.
void flowing_label(std::string_view text, Family family, float size, Rgba colour) {
    while (true) {
        Line& line = LINES.back();
        // Leaves out the spacing that allocate will add, so a piece that fits here also fits there
        // and is not moved down a second time.
        const float room = line.right_edge - (line.first ? line.x : line.x + line.spacing);
        std::size_t cut = std::string_view::npos;
        if (text_size(text, family, size).x > room) {
            // Tries each space in turn and keeps the last one whose prefix still fits, so every
            // line takes as many words as it can.
            for (std::size_t at = text.find(' '); at != std::string_view::npos;
                 at = text.find(' ', at + 1)) {
                if (text_size(text.substr(0, at), family, size).x > room) break;
                cut = at;
            }
            // Not even the first word fits behind the items already on this line, so the text is
            // tried again on a fresh one. new_line sets first, which keeps this branch from
            // running twice in a row.
            if (cut == std::string_view::npos && !line.first) {
                new_line(line);
                continue;
            }
        }
        const std::string_view piece = cut == std::string_view::npos ? text : text.substr(0, cut);
        const ImRect rect = allocate(text_size(piece, family, size));
        draw_text(rect.Min, piece, family, size, col(colour));
        if (cut == std::string_view::npos) return;
        new_line(LINES.back());
        // Skips the space at the break, so the next line does not begin with a blank.
        text = text.substr(cut + 1);
    }
}

}  // namespace

void label(std::string_view text, Family family, float size, Rgba colour) {
    if (!LINES.empty() && LINES.back().dir == Dir::Right && LINES.back().wrap)
        return flowing_label(text, family, size, colour);
    // Only the top-down layout wraps here; in a row that does not wrap, the label stays on one
    // line. The minimum of 1 matters because a width of 0 or less would turn wrapping off just
    // where there is no room.
    const float wrap = LINES.empty() ? std::max(1.f, available_width()) : 0.f;
    const ImVec2 extent = text_size(text, family, size, wrap);
    const ImRect rect = allocate(extent);
    draw_text(rect.Min, text, family, size, col(colour), wrap);
}

// Caps the width for everything that content draws, counted from the cursor. The old edge comes
// back when narrow goes out of scope after the callback.
void limit_width(float max_width, const std::function<void()>& content) {
    const float right = ImGui::GetCursorScreenPos().x + std::min(available_width(), max_width);
    Narrow narrow(right);
    content();
}

// Lays out what items draws from left to right. A negative spacing means the style's own, and a
// height of 0 or less means INTERACTION_HEIGHT.
void row(const std::function<void()>& items, float spacing, bool wrap, float height) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 start = window->DC.CursorPos;
    const float gap = spacing >= 0 ? spacing : ImGui::GetStyle().ItemSpacing.x;
    const float h = height > 0 ? height : INTERACTION_HEIGHT;
    LINES.push_back(Line{Dir::Right, start.x, start.x, start.y, start.y, h, 0, gap,
                         window->WorkRect.Max.x, wrap, true, start.x, start.x});
    items();
    // Copied, because pop_back destroys the original.
    const Line line = LINES.back();
    LINES.pop_back();
    // An empty row still takes its full height. For a filled one, line_height is at least the row
    // height on the first line, so one 20-high item in a default row gives 28.
    const float bottom = line.y + std::max(line.line_height, line.first ? h : 0.f);
    // Items such as column and place move ImGui's cursor, so it returns to the start before the
    // whole row is reported as a single size.
    ImGui::SetCursorScreenPos(start);
    ImGui::ItemSize(ImVec2(line.x_max - start.x, bottom - start.y));
}

void column(const std::function<void()>& content, float spacing_y) {
    // The rows in progress are set aside, so content sees an empty stack and is laid out top-down
    // by ImGui, even inside a row.
    std::vector<Line> outer;
    outer.swap(LINES);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImVec2 at = window->DC.CursorPos;
    if (!outer.empty()) {
        const Line& line = outer.back();
        // In a left-to-right row this is the x that allocate will work out again below, spacing
        // included, so the drawn group and its reserved rectangle line up.
        at = ImVec2(line.dir == Dir::Right ? line.x + (line.first ? 0 : line.spacing) : line.x, line.y);
    }
    ImGui::SetCursorScreenPos(at);
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        ImVec2(spacing.x, spacing_y >= 0 ? spacing_y : spacing.y));
    ImGui::BeginGroup();
    content();
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    const ImVec2 size = ImGui::GetItemRectSize();
    outer.swap(LINES);
    // Outside a row EndGroup has already moved the cursor on, so there is nothing left to reserve.
    if (LINES.empty()) return;
    Line& line = LINES.back();
    const float height = line.height;
    line.height = 0;  // no centring: the group is already drawn at the top
    allocate(size);
    line.height = height;
}

// Reserves a rectangle in the current row and puts ImGui's cursor there, so that a plain ImGui
// widget can be drawn in it. Outside a row the cursor already stands in the right place.
void place(float width, float height) {
    if (LINES.empty()) return;
    const ImRect rect = allocate(ImVec2(width, height));
    ImGui::SetCursorScreenPos(rect.Min);
}

void frame(const FrameStyle& style, const std::function<void()>& content) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 p0 = window->DC.CursorPos;
    const float width = std::max(0.f, available_width());
    // The height is known only after the content has been drawn, yet the background has to lie
    // beneath it. The content therefore goes to channel 1 and the background to channel 0, and
    // Merge puts channel 0 first. The splitter is a local one so that frames can nest.
    ImDrawListSplitter splitter;
    splitter.Split(draw(), 2);
    splitter.SetCurrentChannel(draw(), 1);
    ImGui::SetCursorScreenPos(ImVec2(p0.x + style.margin_x, p0.y + style.margin_y));
    {
        // Keeps the right margin free, because labels and rows inside read their limit from the
        // narrowed edge.
        Narrow narrow(p0.x + width - style.margin_x);
        ImGui::BeginGroup();
        content();
        ImGui::EndGroup();
    }
    const float content_bottom = ImGui::GetItemRectMax().y;
    const ImRect rect(p0, ImVec2(p0.x + width, content_bottom + style.margin_y));
    splitter.SetCurrentChannel(draw(), 0);
    draw()->AddRectFilled(rect.Min, rect.Max, col(style.fill), style.radius);
    if (style.stroke_width > 0) {
        // ImGui centres a stroke on its path, so half the width inwards keeps the outline within
        // the frame.
        const float inset = style.stroke_width / 2;
        draw()->AddRect(rect.Min + ImVec2(inset, inset), rect.Max - ImVec2(inset, inset),
                        col(style.stroke), style.radius, 0, style.stroke_width);
    }
    splitter.Merge(draw());
    ImGui::SetCursorScreenPos(p0);
    ImGui::ItemSize(rect.GetSize());
    // Makes the frame the last item, so a caller can read its rectangle with GetItemRectMin and
    // GetItemRectMax right after the call, as option_card does.
    ImGui::ItemAdd(rect, 0);
}

void divider() {
    space(6);
    // The half pixel puts the one-pixel line on pixel centres, which keeps it sharp. The line
    // itself takes no height, so the divider adds just the 14 of its two spaces.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    draw()->AddLine(ImVec2(pos.x, pos.y + 0.5f), ImVec2(region_right(), pos.y + 0.5f),
                    col(Palette::border), 1.f);
    space(8);
}

void columns(const std::function<void()>& left, const std::function<void()>& right) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Each pair of columns in a frame is a table of its own.
    static int frame = -1, count = 0;
    // The count restarts with each frame, so the nth call gets the same id every time and ImGui
    // finds that table's state again. A call added earlier in the frame shifts the ids of those
    // after it.
    if (frame != ImGui::GetFrameCount()) {
        frame = ImGui::GetFrameCount();
        count = 0;
    }
    ImGui::PushID(count++);
    // Each cell pads by half, so the two columns stand one ItemSpacing.x apart.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(style.ItemSpacing.x / 2, 0));
    // When the table is clipped away BeginTable returns false; neither callback runs and EndTable
    // must not be called, but the two pops below still have to happen.
    if (ImGui::BeginTable("##columns", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        left();
        ImGui::TableSetColumnIndex(1);
        right();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

// --- The kit ----------------------------------------------------------------------------

void section(std::string_view text) {
    space(14);
    label(upper(text), Family::Bold, 11.5f, theme::colour(Palette::muted));
    space(2);
}

void muted(std::string_view text) { label(text, Family::Proportional, 12.5f, theme::colour(Palette::muted)); }

void title(std::string_view text, float size) {
    label(text, Family::Bold, size, theme::colour(Palette::text));
}

namespace {

// The id comes from the text, so two buttons with the same text in one ID scope would clash unless
// the caller pushes an id around them. The height is at least 30, with the text centred in it.
Response button(std::string_view text, bool primary) {
    const Family family = primary ? Family::Bold : Family::Proportional;
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 extent = text_size(text, family, 13.5f);
    const ImVec2 size(extent.x + 2 * padding.x, std::max(30.f, extent.y + 2 * padding.y));
    const ImRect rect = allocate(size);
    const ImGuiID id = ImGui::GetID(text.data(), text.data() + text.size());
    const auto [clicked, hovered] = sense(rect, id);
    // The look stays the same under the pointer; the hand cursor is what shows the hover.
    if (primary) {
        draw()->AddRectFilled(rect.Min, rect.Max, col(Palette::accent_fill), 8);
    } else {
        draw()->AddRectFilled(rect.Min, rect.Max, col(Palette::surface), 8);
        draw()->AddRect(rect.Min + ImVec2(0.5f, 0.5f), rect.Max - ImVec2(0.5f, 0.5f),
                        col(Palette::border), 8, 0, 1);
    }
    const ImVec2 at(rect.Min.x + (size.x - extent.x) / 2, rect.Min.y + (size.y - extent.y) / 2);
    draw_text(at, text, family, 13.5f,
              primary ? col(Rgba{255, 255, 255, 255}) : col(Palette::text));
    return response(rect, clicked, hovered);
}

}  // namespace

Response primary_button(std::string_view text) { return button(text, true); }
Response secondary_button(std::string_view text) { return button(text, false); }

Response toggle(bool& on, float scale) {
    const ImRect rect = allocate(ImVec2(40 * scale, 22 * scale));
    // The flag's address is the identity, so the flag has to stay at one address between frames,
    // or a press and the animation lose their track.
    const ImGuiID id = ImGui::GetID(&on);
    const auto [clicked, hovered] = sense(rect, id);
    Response r = response(rect, clicked, hovered);
    if (clicked) {
        on = !on;
        r.changed = true;
    }
    // Comes after the flag has been handled, so leaving early skips only the animation and the
    // painting.
    if (!ImGui::IsRectVisible(rect.Min, rect.Max)) return r;
    const float t = animate(id, on);
    const float radius = rect.GetHeight() / 2;
    const Rgba off = theme::colour(Palette::control_off), accent = theme::colour(Palette::accent);
    // Blends one colour channel: from 200 to 100 at t = 0.5 gives 150. The subtraction is done in
    // int, so a falling channel works too.
    auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::min(255L, std::lround(a + t * (b - a))));
    };
    draw()->AddRectFilled(rect.Min, rect.Max,
                          col(Rgba{mix(off.r, accent.r), mix(off.g, accent.g), mix(off.b, accent.b), 255}),
                          radius);
    // The knob's centre moves between points one radius in from each end. At scale 1 the track is
    // 40 by 22, so the centre goes from 11 to 29.
    const ImVec2 knob((rect.Min.x + radius) * (1 - t) + (rect.Max.x - radius) * t,
                      rect.GetCenter().y);
    draw()->AddCircleFilled(knob + ImVec2(0, 1), radius - 3, col(Rgba{0, 0, 0, 30}), 24);
    draw()->AddCircleFilled(knob, radius - 3, col(Rgba{255, 255, 255, 255}), 24);
    return r;
}

namespace {

constexpr float STATUS_SIZE = 12.5f, DOT_CELL = 10;

// The text of a status line starts this far below the row's top, so that its first line is
// centred on the dot.
float status_text_top() {
    return (INTERACTION_HEIGHT - text_size("A", Family::Proportional, STATUS_SIZE).y) / 2;
}

}  // namespace

void status_dot(Rgba colour, std::string_view text) {
    // A message names its fix at the end: the text wraps beside the dot rather than run on.
    row([&] {
        // Centred in the 28-high row, the 18-high cell starts at 5 and its centre lies at 14,
        // which is where status_text_top puts the middle of the first text line.
        const ImRect cell = allocate(ImVec2(DOT_CELL, 18));
        draw()->AddCircleFilled(cell.GetCenter(), 4.5f, col(colour), 16);
        // column sets the row aside, so space moves down rather than sideways and label takes its
        // top-down branch, which wraps.
        column([&] {
            space(status_text_top());
            label(text, Family::Proportional, STATUS_SIZE, theme::colour(Palette::text));
        });
    });
}

// Predicts how high status_dot will be at a given width without drawing it. The wrap width repeats
// that layout, the dot cell plus one item spacing: with spacing 8 and a width of 300, the text
// wraps at 282. Change the two together.
float status_height(std::string_view text, float width) {
    const float wrap = std::max(1.f, width - DOT_CELL - ImGui::GetStyle().ItemSpacing.x);
    const float text_height = text_size(text, Family::Proportional, STATUS_SIZE, wrap).y;
    return std::max(INTERACTION_HEIGHT, status_text_top() + text_height);
}

void status_dot(Palette colour, std::string_view text) { status_dot(theme::colour(colour), text); }

Response keycap(std::string_view text) {
    const ImVec2 extent = text_size(text, Family::Monospace, 12.5f);
    const ImRect rect = allocate(ImVec2(extent.x + 12, extent.y + 6));
    // The same shape 2 lower shows as the key's bottom edge. Those 2 pixels are outside the
    // allocated height.
    draw()->AddRectFilled(rect.Min + ImVec2(0, 2), rect.Max + ImVec2(0, 2), col(Palette::border), 6);
    draw()->AddRectFilled(rect.Min, rect.Max, col(Palette::faint), 6);
    draw()->AddRect(rect.Min + ImVec2(0.5f, 0.5f), rect.Max - ImVec2(0.5f, 0.5f),
                    col(Palette::border), 6, 0, 1);
    draw_text(rect.Min + ImVec2(6, 3), text, Family::Monospace, 12.5f, col(Palette::text));
    // A keycap registers no ImGui item, so hover is tested on the bare rectangle and the response
    // reports no click.
    const bool hovered = ImGui::IsMouseHoveringRect(rect.Min, rect.Max);
    return response(rect, false, hovered);
}

void example(std::string_view keys, std::string_view result) {
    row([&] {
        bool first = true;
        for (std::string_view piece : split_keys(keys)) {
            // Narrows the gap between neighbouring keys by 4, so a spacing of 8 becomes 4. The
            // first key keeps its place at the start of the row.
            if (!first) space(-4);
            keycap(piece);
            first = false;
        }
        label("→", Family::Proportional, 14, theme::colour(Palette::muted));
        label(result, Family::Bold, 15, theme::colour(Palette::accent));
    });
}

bool option_card(bool selected, std::string_view title_text, std::string_view description,
                 std::string_view example_text) {
    FrameStyle style;
    style.fill = theme::colour(selected ? Palette::accent_soft : Palette::surface);
    style.stroke = theme::colour(selected ? Palette::accent : Palette::border);
    style.stroke_width = selected ? 2 : 1;
    frame(style, [&] {
        row([&] {
            const ImRect cell = allocate(ImVec2(20, 20));
            const ImU32 mark = col(selected ? Palette::accent : Palette::control_off);
            draw()->AddCircle(cell.GetCenter(), 9, mark, 24, 2);
            if (selected) draw()->AddCircleFilled(cell.GetCenter(), 5, mark, 16);
            title(title_text, 15);
        });
        space(4);
        muted(description);
        space(8);
        label(example_text, Family::Bold, 15.5f, theme::colour(Palette::text));
    });
    // The frame is the last item at this point, so the whole card becomes the click area. Nothing
    // may be drawn between frame and these two calls.
    ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // The part of a card that is scrolled out of view must not react to the pointer.
    rect.ClipWith(ImGui::GetCurrentWindow()->ClipRect);
    const ImGuiID id = ImGui::GetID(title_text.data(), title_text.data() + title_text.size());
    const auto [clicked, hovered] = sense(rect, id);
    (void)hovered;
    // Reports only a click that would change the choice. The card does not store the selection, so
    // the caller has to update it.
    return clicked && !selected;
}

// Draws the choices side by side on one track, stores a newly clicked index in current and returns
// true just when it differs. An index outside the labels leaves no segment marked.
bool segmented_index(const void* id, int& current, const std::vector<std::string_view>& labels) {
    std::vector<float> widths;
    float text_width = 0;
    for (auto text : labels) {
        widths.push_back(text_size(text, Family::Bold, 13.5f).x);
        text_width += widths.back();
    }
    // Segments are 36 wider than their labels; where the region is narrower than that (five
    // charsets at the window's smallest size) the padding gives way, down to 8, rather than
    // the control running past its card.
    const auto count = static_cast<float>(labels.size());
    // The 8 is the track's margin of 4 on each side. With 400 available and three labels 332 wide
    // in total, each gets (400 - 8 - 332) / 3 = 20; labels of 200 would give 64, cut to 36. The
    // minimum count of 1 avoids a division by zero for an empty list.
    const float padding =
        std::clamp((available_width() - 8 - text_width) / std::max(count, 1.f), 8.f, 36.f);
    float total = 8 + text_width + padding * count;
    for (float& width : widths) width += padding;
    const ImRect track = allocate(ImVec2(total, 32));
    draw()->AddRectFilled(track.Min, track.Max, col(Palette::sidebar), 10);
    // The segments are told apart by index alone, so the id passed in keeps two such controls in
    // one window from clashing.
    ImGui::PushID(id);
    bool changed = false;
    float x = track.Min.x + 4;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const ImRect seg(ImVec2(x, track.Min.y + 4), ImVec2(x + widths[i], track.Min.y + 28));
        const auto [clicked, hovered] = sense(seg, ImGui::GetCurrentWindow()->GetID(static_cast<int>(i)));
        if (clicked && current != static_cast<int>(i)) {
            current = static_cast<int>(i);
            changed = true;
        }
        // Read after the click has been handled, so a newly chosen segment is painted as chosen in
        // the same frame.
        const bool chosen = current == static_cast<int>(i);
        if (chosen) {
            draw()->AddRectFilled(seg.Min, seg.Max, col(Palette::surface), 8);
            draw()->AddRect(seg.Min + ImVec2(0.5f, 0.5f), seg.Max - ImVec2(0.5f, 0.5f),
                            col(Palette::border), 8, 0, 1);
        } else if (hovered) {
            draw()->AddRectFilled(seg.Min, seg.Max, col(Palette::hover), 8);
        }
        const ImVec2 extent = text_size(labels[i], Family::Bold, 13.5f);
        draw_text(seg.GetCenter() - extent / 2, labels[i], Family::Bold, 13.5f,
                  col(chosen ? Palette::accent : Palette::muted));
        x += widths[i];
    }
    ImGui::PopID();
    return changed;
}

void logo(float size) {
    const ImRect rect = allocate(ImVec2(size, size));
    // The shapes below are given on a grid 112 units wide and scaled by u, stroke widths included,
    // so the logo keeps its proportions at any size.
    const float u = size / 112;
    auto at = [&](float x, float y) { return rect.Min + ImVec2(x * u, y * u); };
    draw()->AddRectFilled(rect.Min, rect.Max, IM_COL32(0x0F, 0x85, 0x78, 255), size / 4);
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    // The L of Lurvin: a stem and a foot with round ends.
    const ImVec2 top = at(42, 57), corner = at(42, 84), foot = at(70, 84);
    draw()->AddLine(top, corner, white, 14 * u);
    draw()->AddLine(corner, foot, white, 14 * u);
    // Circles with half the stroke's width as radius round off both ends and fill the corner where
    // the two lines meet.
    for (ImVec2 p : {top, corner, foot}) draw()->AddCircleFilled(p, 7 * u, white, 16);
    const ImU32 gold = IM_COL32(0xFC, 0xD3, 0x4D, 255);
    const ImVec2 left = at(43, 34), peak = at(56, 22), right = at(69, 34);
    draw()->AddLine(left, peak, gold, 10 * u);
    draw()->AddLine(peak, right, gold, 10 * u);
    for (ImVec2 p : {left, peak, right}) draw()->AddCircleFilled(p, 5 * u, gold, 16);
}

void tooltip(std::string_view text) {
    constexpr float WIDTH = 320;
    ImGui::BeginTooltip();
    // The wrap position is measured in window coordinates, so the cursor's own offset is added to
    // make the text 320 wide. The caller decides when to show the tooltip.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + WIDTH);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void card(const std::function<void()>& content) {
    FrameStyle style;
    style.fill = theme::colour(Palette::surface);
    style.stroke = theme::colour(Palette::border);
    frame(style, content);
}

void split_row(float right_width, const std::function<void()>& left,
               const std::function<void()>& right) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 p0 = window->DC.CursorPos;
    const float width = available_width();
    // The left part keeps at least 160, even at the cost of the right. A width of 600 with 220 for
    // the right leaves 380; a width of 300 leaves 160 rather than 80.
    const float left_width = std::max(width - right_width, 160.f);
    {
        Narrow narrow(p0.x + left_width);
        ImGui::BeginGroup();
        left();
        ImGui::EndGroup();
    }
    // Has to be read straight after EndGroup, while the group is still the last item.
    const float left_height = ImGui::GetItemRectSize().y;
    const float right_edge = p0.x + width;
    // The left part's height becomes the row height, so the controls on the right are centred
    // against it. They are placed from the right edge inwards, which puts the first one that right
    // draws outermost.
    LINES.push_back(Line{Dir::Left, p0.x + left_width, right_edge, p0.y, p0.y, left_height, 0,
                         ImGui::GetStyle().ItemSpacing.x, right_edge, false, true, right_edge,
                         right_edge});
    right();
    const Line line = LINES.back();
    LINES.pop_back();
    // Both halves have moved the cursor, so it returns to the start before the row is reported
    // once, as high as the taller half.
    ImGui::SetCursorScreenPos(p0);
    ImGui::ItemSize(ImVec2(std::max(width, left_width), std::max(left_height, line.line_height)));
}

void setting_row(std::string_view title_text, std::string_view description) {
    // Draws the description 2 below the title. The horizontal spacing is passed on unchanged
    // because the style variable holds both.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    title(title_text, 14);
    muted(description);
    ImGui::PopStyleVar();
}

Response toggle_row(std::string_view title_text, std::string_view description, bool& flag,
                    bool enabled) {
    Response r;
    // While disabled, ImGui ignores clicks on the toggle and lowers the style alpha, which col
    // picks up, so the texts and the switch fade together.
    ImGui::BeginDisabled(!enabled);
    split_row(220, [&] { setting_row(title_text, description); }, [&] { r = toggle(flag, 1); });
    ImGui::EndDisabled();
    return r;
}

}  // namespace lurvin_settings::widgets
