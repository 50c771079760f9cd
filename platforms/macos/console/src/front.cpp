/*
 * Turns keys read from the terminal into actions on the simulated session, and the session's state
 * into a screen of text. look() takes a snapshot, step() combines it with one key and the front
 * end's State into a list of actions, perform() carries each out on the session, and render()
 * draws a snapshot. step() changes State but cannot reach the session, and perform() is the
 * reverse, so the returned actions must be performed in order or the two disagree about which
 * modifier keys are down. Each key needs a fresh snapshot, since an action may open an alert,
 * change the menu or bring another application forward.
 */
#include "lurvin_app/console/front.hpp"

#include <algorithm>
#include <cstdlib>

#include "lurvin_app/app/menu.hpp"
#include "lurvin_app/console/console.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_app::console {
namespace {

using Kind = keys::Read::Kind;
namespace code = keys::code;

// The modifier keys, in the order a hand goes down on them, with their event flags.
struct Modifier {
    std::uint64_t flag;
    std::int64_t code;
    std::string_view name;
    char16_t sign;  // the Mac's sign for it in menus; held through Control+] and the sign
};
// The order matters to perform(), which puts modifiers down in this order and lets them up in
// reverse. The signs are matched against plain characters in command(), so they must differ from
// each other.
constexpr std::array<Modifier, 4> MODIFIERS{{
    {platform::flag::control, code::Control, "Control", u'^'},
    {platform::flag::option, code::Option, "Option", u'~'},
    {platform::flag::shift, code::Shift, "Shift", u'$'},
    {platform::flag::command, code::Command, "Command", u'@'},
}};

// Pictures of the status item, in the order of the menu's icons.
constexpr std::array<std::string_view, 3> PICTURES{"V", "E", "\u26A0"};

// text_line() counts this mark as one column, and likewise the "…" below; a wider sign would push
// lines past the edge.
constexpr std::string_view CARET = "\u258F";
constexpr std::string_view MORE = "\u2026";
// Both sequences end in 'm', which is how columns() and fit() find where to stop skipping.
constexpr std::string_view SELECTED = "\x1b[7m", UNSELECTED = "\x1b[27m";

// The front end's keys, each line within 80 columns.
constexpr std::array<std::string_view, 3> HELP{
    "Type as on a US keyboard; Alt is Option. Ctrl+C quits.",
    "Ctrl+] then: m menu  c click at the caret  \u2190 \u2192 click beside it  a next app",
    "  or ^ ~ $ @ to hold Control, Option, Shift, Command for a key; Ctrl+] lets go",
};

// Columns a character takes on a terminal: none for combining marks and the invisible
// formatting characters, two for the wide characters of East Asian scripts and emoji.
struct Span {
    char32_t first, last;
};
// Ranges include both ends. A character in neither table counts as one column.
constexpr Span ZERO_WIDTH[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};
constexpr Span DOUBLE_WIDTH[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0xA4CF},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

bool in(const auto& spans, char32_t c) {
    return std::any_of(std::begin(spans), std::end(spans),
                       [c](const Span& s) { return c >= s.first && c <= s.last; });
}

std::size_t columns(char32_t c) {
    if (in(ZERO_WIDTH, c)) return 0;
    return in(DOUBLE_WIDTH, c) ? 2 : 1;
}

bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Columns `text` takes; the reverse video's sequences take none.
std::size_t columns(std::string_view text) {
    std::size_t used = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\x1b') {
            // The sequence ends at its 'm'; without one the rest of the text is skipped. In
            // "\x1b[7mab" the 'm' is at 3, so counting resumes at 4 and gives 2 columns.
            at = std::min(text.find('m', at), text.size() - 1) + 1;
            continue;
        }
        const auto unit = first_unit(text.substr(at));
        // A byte that is not UTF-8 counts as one column and is stepped over alone, so the loop
        // always moves on.
        used += unit.c ? columns(*unit.c) : 1;
        at += unit.size;
    }
    return used;
}

// `text` cut to `width` columns, "…" standing for what was cut.
std::string fit(std::string_view text, std::size_t width) {
    if (columns(text) <= width) return std::string(text);
    std::string out;
    std::size_t used = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\x1b') {
            const auto stop = std::min(text.find('m', at), text.size() - 1) + 1;
            out += text.substr(at, stop - at);
            at = stop;
            continue;
        }
        const auto unit = first_unit(text.substr(at));
        const auto w = unit.c ? columns(*unit.c) : 1;
        // One column is kept back for the "…". At width 5, "abcdef" takes "abcd" (3 + 1 + 1 = 5
        // still fits) and stops at "e", giving "abcd…".
        if (used + w + 1 > width) break;
        out += text.substr(at, unit.size);
        used += w;
        at += unit.size;
    }
    out += MORE;
    // The cut may have dropped the sequence that ends the reverse video, which would then run on
    // over the following lines. Ending it twice does no harm.
    if (out.find('\x1b') != std::string::npos) out += UNSELECTED;
    return out;
}

// `text` in lines of at most `width` columns, broken at spaces where it can.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t used = 0;
    // Reaching text.size() itself lets the last word through; `at` then becomes size + 1 and ends
    // the loop. Empty text gives no lines.
    for (std::size_t at = 0; at <= text.size();) {
        const auto end = std::min(text.find(' ', at), text.size());
        const auto word = text.substr(at, end - at);
        std::size_t w = 0;
        for (const char32_t c : lurvin_core::text::from_utf8(word)) w += columns(c);
        // The 1 is the space that would join the word on. At width 9, "one two" takes 7 and
        // "three" would make 13, so it starts a new line. A word wider than the width gets a line
        // of its own, uncut; render() shortens it later through fit().
        if (!current.empty() && used + 1 + w > width) {
            lines.push_back(std::move(current));
            // A moved-from string has no promised content, so it is emptied before reuse.
            current.clear();
            used = 0;
        }
        if (!current.empty()) {
            current += ' ';
            ++used;
        }
        current += word;
        used += w;
        at = end + 1;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// The printable character a key types without modifiers; the front end's own keys are these.
std::optional<char16_t> plain(const keys::Read& read) {
    if (read.kind != Kind::Key || read.key.modifiers != 0) return std::nullopt;
    // A reverse lookup: each printable character is run through us_key() until one gives this key
    // and Shift. Shift belongs to the key here, not to its modifiers, so signs such as "^" and "$"
    // are found too.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        if (sim::us_key(c) == sim::UsKey{read.key.code, read.key.shift}) return c;
    }
    return std::nullopt;
}

// The key's own Shift is not compared, only its code and the absence of modifiers.
bool is(const keys::Read& read, std::int64_t key_code) {
    return read.kind == Kind::Key && read.key.code == key_code && read.key.modifiers == 0;
}

Action make(Action::Kind kind) {
    Action a;
    a.kind = kind;
    return a;
}

// Gives one Release for each held key, the last one held coming up first. The list of held keys is
// emptied at once, so a caller that drops the returned actions leaves the keys down in the
// session.
std::vector<Action> release_all(State& state) {
    std::vector<Action> out;
    for (auto it = state.held.rbegin(); it != state.held.rend(); ++it) {
        auto a = make(Action::Kind::Release);
        a.code = *it;
        out.push_back(a);
    }
    state.held.clear();
    return out;
}

std::string held_names(const std::vector<std::int64_t>& held) {
    std::string out;
    for (const auto code : held) {
        for (const auto& m : MODIFIERS) {
            if (m.code == code) out += (out.empty() ? "" : "+") + std::string(m.name);
        }
    }
    return out;
}

// Looks beyond `from`, not at it, and does not wrap round: past either end the result is empty.
// The index is signed so that going up from row 0 stops, and so that a `from` of -1 starts the
// search at row 0.
std::optional<std::size_t> next_choosable(const std::vector<MenuRow>& rows, std::size_t from,
                                          int direction) {
    for (auto i = static_cast<std::ptrdiff_t>(from) + direction;
         i >= 0 && i < static_cast<std::ptrdiff_t>(rows.size()); i += direction) {
        if (rows[static_cast<std::size_t>(i)].choosable) return static_cast<std::size_t>(i);
    }
    return std::nullopt;
}

std::vector<Action> answer(State& state, const keys::Read& read, const platform::Alert& alert) {
    // An alert without buttons is treated as having one, matching the "OK" that render() shows for
    // it.
    const auto buttons = std::max<std::size_t>(alert.buttons.size(), 1);
    std::optional<std::size_t> chosen;
    if (is(read, code::Return)) chosen = 0;
    // With two buttons the keys "1" and "2" are taken, giving 0 and 1; "3" falls through to the
    // notice.
    if (const auto c = plain(read); c && *c >= u'1' && *c < u'1' + static_cast<int>(buttons)) {
        chosen = static_cast<std::size_t>(*c - u'1');
    }
    // While an alert is open other keys are swallowed here, so nothing is typed behind it. The
    // mode is left alone, and a menu that was open is still open afterwards.
    if (!chosen) {
        state.notice = "An alert is open: Return or a button's number answers it.";
        return {};
    }
    state.notice.clear();
    auto a = make(Action::Kind::Answer);
    a.response = platform::alert_first_button + static_cast<std::int32_t>(*chosen);
    return {a};
}

std::vector<Action> in_menu(State& state, const keys::Read& read, const Seen& seen) {
    if (is(read, code::Up) || is(read, code::Down)) {
        const int direction = is(read, code::Up) ? -1 : 1;
        // With no choosable row further on, the highlight stays where it is.
        if (const auto i = next_choosable(seen.menu, state.selected, direction)) state.selected = *i;
        return {};
    }
    // The menu is read anew for each key and may have become shorter than the highlighted row's
    // index, hence the bounds check before the row is used.
    if (is(read, code::Return) && state.selected < seen.menu.size() &&
        seen.menu[state.selected].choosable) {
        state.mode = State::Mode::Typing;
        auto a = make(Action::Kind::Choose);
        a.item = seen.menu[state.selected].item;
        return {a};
    }
    // Any other key is ignored and the menu stays open.
    if (is(read, code::Escape) || read.kind == Kind::Prefix) state.mode = State::Mode::Typing;
    return {};
}

std::vector<Action> command(State& state, const keys::Read& read, const Seen& seen) {
    const auto c = plain(read);
    for (const auto& m : MODIFIERS) {
        // A sign leaves the mode at Command, so signs can be chained: "^", "$" and then a key
        // presses that key with Control and Shift held.
        if (!c || *c != m.sign) continue;
        // A sign given twice changes nothing, so each modifier has one Hold and later one Release.
        if (std::find(state.held.begin(), state.held.end(), m.code) != state.held.end()) return {};
        state.held.push_back(m.code);
        state.notice = "Holding " + held_names(state.held) + ": press a key, or Ctrl+] to let go.";
        auto a = make(Action::Kind::Hold);
        a.code = m.code;
        return {a};
    }
    // Whatever follows, this key ends Command mode. Both ways out with keys held go through
    // release_all(), so modifiers are held in Command mode alone and the other modes need not deal
    // with them.
    state.mode = State::Mode::Typing;
    state.notice.clear();
    if (read.kind == Kind::Prefix) return release_all(state);
    // This comes before the front end's letters: after "@", the key "c" is pressed as Command+C in
    // the session and is not taken as a click.
    if (!state.held.empty()) {
        // Input that is no key cannot be pressed, but the held keys must still come up.
        if (read.kind != Kind::Key) return release_all(state);
        auto a = make(Action::Kind::Press);
        a.key = read.key;
        std::vector<Action> out{a};
        // The releases follow the press, so the session sees the key while its modifiers are down.
        for (const auto& r : release_all(state)) out.push_back(r);
        return out;
    }
    if (c == u'm') {
        // The largest size_t becomes -1 inside next_choosable(), so the search begins at row 0.
        const auto first = next_choosable(seen.menu, static_cast<std::size_t>(-1), 1);
        if (!first) {
            state.notice = "The status item has no menu.";
            return {};
        }
        state.mode = State::Mode::Menu;
        state.selected = *first;
        return {};
    }
    if (c == u'c' || is(read, code::Left) || is(read, code::Right)) {
        auto a = make(Action::Kind::Click);
        a.move = is(read, code::Left) ? -1 : is(read, code::Right) ? 1 : 0;
        return {a};
    }
    if (c == u'a') {
        auto it = std::find_if(APPS.begin(), APPS.end(),
                               [&](const App& app) { return app.pid == seen.front; });
        // The list is a ring: from 501 the next is 502, and from 503 it is 500 again. A front
        // application outside the list also leads to the first.
        it = it == APPS.end() || it + 1 == APPS.end() ? APPS.begin() : it + 1;
        auto a = make(Action::Kind::Front);
        a.pid = it->pid;
        return {a};
    }
    if (!is(read, code::Escape)) state.notice = "Ctrl+] and that key do nothing.";
    return {};
}

// Lists an item and then its submenu one level deeper, before the next item. render() relies on
// this order to pair a setting with its choices. The submenus must form a tree, as a menu inside
// itself would recurse without end.
void unfold(sim::Session& session, platform::Menu menu, int depth, std::vector<MenuRow>& rows) {
    for (const auto item : session.menu_items(menu)) {
        const auto s = session.menu_item(item);
        // A hidden item takes its whole submenu with it.
        if (s.hidden) continue;
        rows.push_back({item.id, depth, s.title, s.state, s.enabled && s.action && s.target,
                        s.separator});
        if (s.submenu.id != 0) unfold(session, s.submenu, depth + 1, rows);
    }
}

// What a character of the text looks like on the terminal, and the columns it takes: control
// characters (legacy charsets put bytes 0x80 to 0x9F there) would drive the terminal instead
// of showing.
struct Cell {
    std::string text;
    std::size_t width;
};
Cell visible(char32_t c) {
    if (c == U'\t') return {"\u21E5", 1};
    // Shown as two hex digits in angle brackets, four columns in all: 0x85 becomes "<85>". Line
    // breaks do not get here, because text_view() splits at them.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        static constexpr char HEX[] = "0123456789ABCDEF";
        return {std::string("<") + HEX[(c >> 4) & 0xF] + HEX[c & 0xF] + ">", 4};
    }
    return {lurvin_core::text::to_utf8(c), columns(c)};
}

// One line of the text, characters [begin, end) of `seen.text`, on `width` columns. A line too
// wide shows its start, or, when the caret is on it and would fall beyond the edge, the part
// that ends at the caret behind "…"; "…" also stands for the start of a line cut off before the
// part read.
std::string text_line(const Seen& seen, std::size_t begin, std::size_t end, bool caret_here,
                      bool cut_start, std::size_t width) {
    std::vector<Cell> cells;
    for (std::size_t i = begin; i < end; ++i) cells.push_back(visible(seen.text[i]));
    // When the caret is on another line this is one past the last index the drawing loop reaches,
    // so no caret is drawn.
    const auto caret = caret_here ? seen.caret - begin : cells.size() + 1;
    auto span = [&](std::size_t from, std::size_t to) {
        std::size_t w = 0;
        for (std::size_t i = from; i < to; ++i) w += cells[i].width;
        return w;
    };
    std::size_t first = 0;
    std::size_t lead = cut_start ? 1 : 0;
    // The caret is drawn between characters and takes a column of its own, hence the extra 1.
    const auto total = lead + span(0, cells.size()) + (caret_here ? 1 : 0);
    if (total > width && caret_here && lead + span(0, caret) + 1 > width - 1) {
        // Scrolled: the caret near the right edge, the start cut off.
        lead = 1;
        first = caret;
        // With text after the caret, the last column is left for a closing "…". At width 10, with
        // 20 narrow characters and the caret at 15, room is 9 and `first` goes back to 8: "…",
        // seven characters, the caret and "…" make exactly 10.
        const auto room = caret < cells.size() ? width - 1 : width;
        for (std::size_t w = 0; first > 0 && lead + w + cells[first - 1].width + 1 <= room;) {
            w += cells[--first].width;
        }
    }
    // If everything from `first` on fits, the full width may be used; otherwise the last column is
    // reserved for the closing "…".
    const auto limit = lead + span(first, cells.size()) + (caret_here ? 1 : 0) <= width ? width
                                                                                        : width - 1;
    std::string out(lead > 0 ? MORE : "");
    std::size_t used = lead;
    bool selected = false;
    // Runs one step past the last character so that a caret at the end of the line is drawn.
    for (std::size_t i = first; i <= cells.size(); ++i) {
        if (i == cells.size() && selected) {
            out += UNSELECTED;
            selected = false;
        }
        if (i == caret) {
            out += CARET;
            ++used;
        }
        if (i == cells.size()) break;
        const bool in_selection = begin + i >= seen.selected_from && begin + i < seen.selected_to;
        // A sequence is written just where the selection starts or stops. Every line closes its
        // own reverse video and starts without it, so a selection over several lines is reopened
        // on each.
        if (in_selection != selected) out += in_selection ? SELECTED : UNSELECTED;
        selected = in_selection;
        if (used + cells[i].width > limit) {
            if (selected) out += UNSELECTED;
            return out += MORE;
        }
        out += cells[i].text;
        used += cells[i].width;
    }
    if (selected) out += UNSELECTED;
    return out;
}

// The text around the caret in at most `lines` lines of `width` columns: the caret's line and
// those before it, then those after it while there is room.
std::vector<std::string> text_view(const Seen& seen, std::size_t lines, std::size_t width) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t caret_line = 0;
    for (std::size_t begin = 0, i = 0; i <= seen.text.size(); ++i) {
        // The end of the text closes a line just as a line break does, so there is at least one
        // line, even for empty text.
        if (i < seen.text.size() && seen.text[i] != U'\n') continue;
        // A caret at a line break belongs to the line before it, and one just after it to the next
        // line. In "ab\ncd" the lines are [0, 2) and [3, 5): caret 2 is on the first, caret 3 on
        // the second.
        if (seen.caret >= begin && seen.caret <= i) caret_line = spans.size();
        spans.emplace_back(begin, i);
        begin = i + 1;
    }
    const auto first = caret_line + 1 > lines ? caret_line + 1 - lines : 0;
    std::vector<std::string> out;
    for (std::size_t j = first; j < spans.size() && out.size() < lines; ++j) {
        out.push_back(text_line(seen, spans[j].first, spans[j].second, j == caret_line,
                                j == 0 && seen.more_before, width));
    }
    return out;
}

// What the user is told of input no key types; the raw bytes would act on the terminal.
std::string stray_notice(std::string_view text) {
    if (text.size() > 1 && text.front() == '\x1b') {
        static constexpr char HEX[] = "0123456789abcdef";
        std::string shown = "\\x1b";
        for (const char c : text.substr(1)) {
            const auto byte = static_cast<unsigned char>(c);
            // A space is written as \x20 too, since it could not be told from the sentence around
            // it.
            if (byte > 0x20 && byte < 0x7F) {
                shown += c;
            } else {
                ((shown += "\\x") += HEX[byte >> 4]) += HEX[byte & 0xF];
            }
        }
        return "The terminal sent " + shown + ", a key no US keyboard has.";
    }
    auto told = name_stray(text).describe();
    // Both texts of describe() begin with "not", so a capital here starts the sentence.
    if (!told.empty()) told[0] = 'N';
    return told + ".";
}

std::string_view app_name(std::int32_t pid, std::string_view fallback) {
    for (const auto& app : APPS) {
        if (app.pid == pid) return app.name;
    }
    return fallback;
}

}  // namespace

void add_apps(sim::Session& session) {
    for (const auto& app : APPS) {
        sim::AppSpec spec;
        spec.pid = app.pid;
        spec.bundle_identifier = std::string(app.bundle_identifier);
        spec.name = std::string(app.name);
        spec.executable = "/Applications/" + std::string(app.name) + ".app/Contents/MacOS/" +
                          std::string(app.name);
        // This makes Return start a new line in the editor, while the other applications keep a
        // one-line field.
        spec.field.multiline = app.text_view;
        session.add_app(spec);
    }
}

// A terminal of 24 by 80 reads 1920 units on each side of the caret, enough to fill the screen
// from either direction with one-column characters.
std::size_t reach_for(Size size) { return std::max<std::size_t>(size.rows * size.columns, 256); }

// A `reach` of 0 leaves out the text, which is enough for step(): it looks only at the front
// application, the menu and the alert.
Seen look(sim::Session& session, std::size_t reach) {
    Seen seen;
    if (const auto front = session.frontmost_application()) seen.front = front->pid;
    session.read_field(seen.front, [&](const sim::TextField& field) {
        const std::u16string_view units = field.text();
        const auto caret = std::min(field.caret(), units.size());
        // Taking the smaller of the two keeps the subtraction from going below zero near the start
        // of the text.
        auto from = caret - std::min(caret, reach);
        auto to = std::min(units.size(), caret + reach);
        // Never half a character at either end.
        if (from > 0 && is_low_surrogate(units[from])) ++from;
        if (to < units.size() && is_low_surrogate(units[to])) ++to;
        const auto chars = [&](std::size_t a, std::size_t b) {
            return platform::from_utf16(units.substr(a, b - a)).value_or(U"");
        };
        // The part before the caret is converted by itself because its length in characters is the
        // caret's new position. An emoji there is two UTF-16 units but one character.
        seen.text = chars(from, caret);
        seen.caret = seen.text.size();
        seen.text += chars(caret, to);
        seen.more_before = from > 0;
        const auto selection = field.selection();
        // The selection is cut to the part that was read. With the caret at 5000, a reach of 1920
        // and a selection from 0 to 5000, `lo` is 3080 and selected_from becomes 0.
        const auto lo = std::clamp(static_cast<std::size_t>(selection.location), from, to);
        const auto hi =
            std::clamp(static_cast<std::size_t>(selection.location + selection.length), from, to);
        // An empty selection, or one wholly outside the part read, leaves both ends at 0, which
        // means none.
        if (lo < hi) {
            seen.selected_from = chars(from, lo).size();
            seen.selected_to = seen.selected_from + chars(lo, hi).size();
        }
    });
    if (const auto items = session.status_items(); !items.empty()) {
        const auto item = session.status_item(items.front());
        seen.picture = item.title;
        if (item.image.id != 0) {
            const auto png = session.image(item.image).png;
            const auto pictures = app::menu::pictures();
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                // The match is by the image's exact bytes; an image that matches none leaves the
                // item's title in place. PICTURES needs an entry for every picture in
                // app::menu::pictures(), in the same order.
                if (std::ranges::equal(png, pictures[i])) seen.picture = PICTURES[i];
            }
        }
        seen.tooltip = item.tooltip;
        unfold(session, item.menu, 0, seen.menu);
    }
    if (session.alert_open()) {
        if (const auto alerts = session.alerts(); !alerts.empty()) seen.alert = alerts.back();
    }
    return seen;
}

std::vector<Action> step(State& state, const keys::Read& read, const Seen& seen) {
    if (read.kind == Kind::Incomplete) return {};
    // Checked before the alert and the modes, so Control+C quits from all of them.
    if (read.kind == Kind::Interrupt) return {make(Action::Kind::Quit)};
    if (seen.alert) return answer(state, read, *seen.alert);
    switch (state.mode) {
    case State::Mode::Menu: return in_menu(state, read, seen);
    case State::Mode::Command: return command(state, read, seen);
    case State::Mode::Typing: break;
    }
    if (read.kind == Kind::Prefix) {
        state.mode = State::Mode::Command;
        state.notice = "Ctrl+]: now one of the keys below.";
        return {};
    }
    if (read.kind == Kind::Untypeable) {
        state.notice = stray_notice(read.text);
        return {};
    }
    // A typed key clears old news, so a notice lasts until the next key that is pressed.
    state.notice.clear();
    auto a = make(Action::Kind::Press);
    a.key = read.key;
    return {a};
}

void perform(sim::Session& session, const Action& action) {
    switch (action.kind) {
    case Action::Kind::Press: {
        std::vector<std::int64_t> down;
        for (const auto& m : MODIFIERS) {
            // Modifiers are sent as key events of their own around the press, while the
            // character's Shift is passed with the press itself. For Control and Option: Control
            // down, Option down, the key, Option up, Control up.
            if ((action.key.modifiers & m.flag) == 0) continue;
            session.modifier(m.code, true);
            down.push_back(m.code);
        }
        session.press(action.key.code, action.key.shift ? platform::flag::shift : 0);
        for (auto it = down.rbegin(); it != down.rend(); ++it) session.modifier(*it, false);
        return;
    }
    case Action::Kind::Hold: session.modifier(action.code, true); return;
    case Action::Kind::Release: session.modifier(action.code, false); return;
    case Action::Kind::Click: {
        // The press ends the word in progress; then the application moves its caret there.
        session.mouse_down();
        const auto front = session.frontmost_application();
        if (!front || action.move == 0) return;
        // Read after the mouse press, so that a change the press made to the text is kept. The
        // arrows move the caret in this local copy and are not sent through the session as keys;
        // set_field() then writes the result back.
        auto field = session.field(front->pid);
        const auto arrow = platform::Event::keyboard(
            platform::source_state::hid, action.move < 0 ? code::Left : code::Right, true);
        for (int i = 0; i < std::abs(action.move); ++i) field.apply(arrow);
        session.set_field(front->pid, field.text(), field.caret());
        return;
    }
    case Action::Kind::Front: session.bring_to_front(action.pid); return;
    case Action::Kind::Choose: (void)session.click(platform::MenuItem{action.item}); return;
    case Action::Kind::Answer: session.answer_alert(action.response); return;
    case Action::Kind::Quit:
        if (session.alert_open()) session.answer_alert(platform::alert_first_button);
        session.terminate();
        return;
    }
}

std::string render(const Seen& seen, const State& state, Size size) {
    // The floor keeps `width - 2` below from wrapping round on a very narrow terminal.
    const auto width = std::max<std::size_t>(size.columns, 8);
    std::vector<std::string> top;
    top.push_back("Lurvin on a simulated Mac    menu bar: [" + seen.picture + "] " + seen.tooltip);
    std::string settings;
    for (std::size_t i = 0; i < seen.menu.size(); ++i) {
        // A top-level row directly followed by a row of depth 1 has a submenu; its checked rows
        // are what is set now, shown as "title: choice".
        if (seen.menu[i].depth != 0 || i + 1 >= seen.menu.size() || seen.menu[i + 1].depth != 1) {
            continue;
        }
        for (std::size_t j = i + 1; j < seen.menu.size() && seen.menu[j].depth == 1; ++j) {
            if (!seen.menu[j].checked) continue;
            if (!settings.empty()) settings += "    ";
            settings += seen.menu[i].title + ": " + seen.menu[j].title;
        }
    }
    // Added even when empty, because the top must be three lines for the count in FIXED to hold.
    top.push_back(settings);
    std::string apps = "In front: ";
    for (const auto& app : APPS) {
        if (app.pid == seen.front) {
            apps += std::string(app.name) + " (" + std::string(app.bundle_identifier) + ")";
        }
    }
    // "In front: " is 10 characters, so an unchanged length means no listed application is in
    // front.
    if (apps.size() == 10) apps += app_name(seen.front, "Lurvin");
    top.push_back(apps);

    // What is open below the text, in full; it gives up lines when the terminal is short.
    std::vector<std::string> below;
    std::size_t keep_top = 0;  // lines of `below` kept whatever is cut (a menu's title)
    std::size_t focus = 0;     // the line of `below` that must stay in view
    if (seen.alert) {
        below.push_back("Alert: " + seen.alert->message);
        for (const auto& l : wrap(seen.alert->informative, width - 2)) below.push_back("  " + l);
        std::string buttons = "  [Return] " + (seen.alert->buttons.empty() ? std::string("OK")
                                                                           : seen.alert->buttons[0]);
        for (std::size_t i = 1; i < seen.alert->buttons.size(); ++i) {
            buttons += "  [" + std::to_string(i + 1) + "] " + seen.alert->buttons[i];
        }
        below.push_back(buttons);
        keep_top = 1;
        focus = below.size() - 1;
    } else if (state.mode == State::Mode::Menu) {
        below.push_back("Menu (\u2191 \u2193 pick, Return chooses, Esc closes):");
        for (std::size_t i = 0; i < seen.menu.size(); ++i) {
            const auto& row = seen.menu[i];
            std::string text = i == state.selected ? "> " : "  ";
            text += std::string(static_cast<std::size_t>(row.depth) * 4, ' ');
            if (row.separator) {
                text += "\u2500\u2500\u2500";
            } else {
                text += (row.checked ? "\u2713 " : "  ") + row.title;
            }
            below.push_back(text);
        }
        keep_top = 1;
        focus = 1 + std::min(state.selected, seen.menu.size());
    }

    // The status line, the text's frame and the news always; the keys of the front end when
    // they fit beside at least one line of text and all that is open.
    constexpr std::size_t FIXED = 6;
    // The six are three lines at the top, the two rules around the text, and the news. 24 rows
    // leave 18.
    const auto room = size.rows > FIXED ? size.rows - FIXED : 0;
    std::size_t help = HELP.size();
    // The help goes as a whole or not at all. With a room of 18 and a menu of 15 lines, 1 + 15 + 3
    // is 19, so it is dropped and the text gets the 3 lines left.
    if (room < 1 + below.size() + help) help = 0;
    const std::size_t below_lines = std::min(below.size(), room > 1 ? room - 1 : 0);
    const std::size_t text_lines = std::max<std::size_t>(room - below_lines - help, 1);

    std::string out;
    std::size_t rows = 0;
    auto line = [&](std::string_view text) {
        // Rows past the terminal's height are counted but not written, so a very short terminal
        // does not scroll.
        if (rows++ < std::max<std::size_t>(size.rows, 1)) (out += fit(text, width)) += '\n';
    };
    for (const auto& l : top) line(l);
    line("\u2500\u2500\u2500\u2500");
    for (const auto& l : text_view(seen, text_lines, width - 2)) line("\u2502 " + l);
    line(seen.selected_from < seen.selected_to
             ? "\u2500\u2500\u2500\u2500 selected: the next key replaces it"
             : "\u2500\u2500\u2500\u2500");
    if (below_lines > 0) {
        // Scrolled so that the focus stays in view under the kept lines.
        const auto scrolled = below_lines - std::min(keep_top, below_lines);
        std::size_t first = keep_top;
        if (focus >= keep_top + scrolled) first = focus - scrolled + 1;
        for (std::size_t i = 0; i < std::min(keep_top, below_lines); ++i) line(below[i]);
        for (std::size_t i = first; i < first + scrolled && i < below.size(); ++i) line(below[i]);
    }
    line(state.notice);
    for (std::size_t i = 0; i < help; ++i) line(HELP[i]);
    return out;
}

std::u32string line_before_caret(std::u32string_view text, std::size_t caret) {
    auto before = text.substr(0, std::min(caret, text.size()));
    // One line break directly before the caret is dropped, so "ab\ncd\n" with the caret at 6 gives
    // "cd". With no break there, the result is the caret's own line up to the caret. A caret past
    // the end counts as the end.
    if (before.ends_with(U'\n')) before.remove_suffix(1);
    const auto start = before.rfind(U'\n');
    return std::u32string(start == std::u32string_view::npos ? before : before.substr(start + 1));
}

}  // namespace lurvin_app::console
