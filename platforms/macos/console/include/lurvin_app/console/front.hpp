#pragma once
// The terminal front end's logic, apart from the terminal: what the user sees of the simulated
// session (`look`, `render`), what each key read from the terminal asks for (`step`), and how
// that is done to the session (`perform`). The terminal loops are in console.hpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_app/console/keys.hpp"
#include "lurvin_app/platform.hpp"
#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::console {

// A simulated application the user can bring to the front.
struct App {
    std::int32_t pid;
    std::string_view name;
    std::string_view bundle_identifier;
    bool text_view;  // a text editor's view (Return starts a line) rather than a one-line field
};
// The applications of the simulated session; the editor first, in front at start. Different
// bundle identifiers, so that per-application rules can be tried.
inline constexpr std::array<App, 4> APPS{{
    {500, "TextEditor", "com.example.TextEditor", true},
    {501, "Browser", "com.example.Browser", false},
    {502, "Terminal", "com.example.Terminal", false},
    {503, "Chat", "com.example.Chat", false},
}};
inline constexpr std::int32_t EDITOR = APPS[0].pid;
void add_apps(sim::Session& session);

// One line of the status item's menu, submenus unfolded below their item.
struct MenuRow {
    std::uint32_t item = 0;
    int depth = 0;
    std::string title;
    bool checked = false;
    bool choosable = false;  // enabled and with an action
    bool separator = false;
    bool operator==(const MenuRow&) const = default;
};

// What the user sees of the session at one instant. Of the front application's text only the
// part around the caret that a screen can show is read, so that a look costs the same however
// long the text has grown.
struct Seen {
    std::int32_t front = 0;                // pid of the front application
    std::u32string text;                   // its text around the caret
    std::size_t caret = 0;                 // in characters of `text`
    bool more_before = false;              // the text goes on before `text`
    std::size_t selected_from = 0;         // the selection, in characters of `text`
    std::size_t selected_to = 0;           // (equal: none)
    std::string picture;                   // the status item as the menu bar shows it
    std::string tooltip;
    std::vector<MenuRow> menu;
    std::optional<platform::Alert> alert;  // the alert open now
};
// The terminal's size, in character cells.
struct Size {
    std::size_t rows = 24;
    std::size_t columns = 80;
};
// `reach`: how much of the text to read on either side of the caret, in UTF-16 units.
std::size_t reach_for(Size size);
Seen look(sim::Session& session, std::size_t reach = reach_for({}));

// The front end's own state: what the next key means.
struct State {
    enum class Mode : std::uint8_t { Typing, Command, Menu };
    Mode mode = Mode::Typing;
    std::vector<std::int64_t> held;  // modifier keys held down through the front end's keys
    std::size_t selected = 0;        // the highlighted menu row
    std::string notice;              // one line of news for the user
    bool operator==(const State&) const = default;
};

// What one key asks the session for.
struct Action {
    enum class Kind : std::uint8_t {
        Press,    // `key`, its modifiers held around it
        Hold,     // modifier key `code` down
        Release,  // every held modifier key up
        Click,    // a mouse click `move` characters from the caret
        Front,    // application `pid` to the front
        Choose,   // menu `item`
        Answer,   // the open alert with `response`
        Quit,
    };
    Kind kind = Kind::Press;
    keys::Key key;
    std::int64_t code = 0;
    int move = 0;
    std::int32_t pid = 0;
    std::uint32_t item = 0;
    std::int32_t response = 0;
    bool operator==(const Action&) const = default;
};

std::vector<Action> step(State& state, const keys::Read& read, const Seen& seen);
void perform(sim::Session& session, const Action& action);

// The screen on a terminal of `size`: the status line first, the front application's text
// scrolled around the caret (a selection in reverse video), the menu or the alert when open,
// news, and the keys of the front end, every line within the terminal's width. Lines end in
// "\n"; the only terminal sequences are those of the reverse video.
std::string render(const Seen& seen, const State& state, Size size = {});

// The text of the line before the caret's line: after a Return, the line just typed.
std::u32string line_before_caret(std::u32string_view text, std::size_t caret);

}  // namespace lurvin_app::console
