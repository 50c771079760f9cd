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
constexpr std::array<Modifier, 4> MODIFIERS{{
    {platform::flag::control, code::Control, "Control", u'^'},
    {platform::flag::option, code::Option, "Option", u'~'},
    {platform::flag::shift, code::Shift, "Shift", u'$'},
    {platform::flag::command, code::Command, "Command", u'@'},
}};

// Pictures of the status item, in the order of the menu's icons.
constexpr std::array<std::string_view, 3> PICTURES{"V", "E", "\u26A0"};

constexpr std::string_view CARET = "\u258F";
constexpr std::size_t TEXT_LINES = 12;

// The printable character a key types without modifiers; the front end's own keys are these.
std::optional<char16_t> plain(const keys::Read& read) {
    if (read.kind != Kind::Key || read.key.modifiers != 0) return std::nullopt;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        if (sim::us_key(c) == sim::UsKey{read.key.code, read.key.shift}) return c;
    }
    return std::nullopt;
}

bool is(const keys::Read& read, std::int64_t key_code) {
    return read.kind == Kind::Key && read.key.code == key_code && read.key.modifiers == 0;
}

Action make(Action::Kind kind) {
    Action a;
    a.kind = kind;
    return a;
}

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

std::optional<std::size_t> next_choosable(const std::vector<MenuRow>& rows, std::size_t from,
                                          int direction) {
    for (auto i = static_cast<std::ptrdiff_t>(from) + direction;
         i >= 0 && i < static_cast<std::ptrdiff_t>(rows.size()); i += direction) {
        if (rows[static_cast<std::size_t>(i)].choosable) return static_cast<std::size_t>(i);
    }
    return std::nullopt;
}

std::vector<Action> answer(State& state, const keys::Read& read, const platform::Alert& alert) {
    const auto buttons = std::max<std::size_t>(alert.buttons.size(), 1);
    std::optional<std::size_t> chosen;
    if (is(read, code::Return)) chosen = 0;
    if (const auto c = plain(read); c && *c >= u'1' && *c < u'1' + static_cast<int>(buttons)) {
        chosen = static_cast<std::size_t>(*c - u'1');
    }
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
        if (const auto i = next_choosable(seen.menu, state.selected, direction)) state.selected = *i;
        return {};
    }
    if (is(read, code::Return) && state.selected < seen.menu.size() &&
        seen.menu[state.selected].choosable) {
        state.mode = State::Mode::Typing;
        auto a = make(Action::Kind::Choose);
        a.item = seen.menu[state.selected].item;
        return {a};
    }
    if (is(read, code::Escape) || read.kind == Kind::Prefix) state.mode = State::Mode::Typing;
    return {};
}

std::vector<Action> command(State& state, const keys::Read& read, const Seen& seen) {
    const auto c = plain(read);
    for (const auto& m : MODIFIERS) {
        if (!c || *c != m.sign) continue;
        if (std::find(state.held.begin(), state.held.end(), m.code) != state.held.end()) return {};
        state.held.push_back(m.code);
        state.notice = "Holding " + held_names(state.held) + ": press a key, or Ctrl+] to let go.";
        auto a = make(Action::Kind::Hold);
        a.code = m.code;
        return {a};
    }
    state.mode = State::Mode::Typing;
    state.notice.clear();
    if (read.kind == Kind::Prefix) return release_all(state);
    if (!state.held.empty()) {
        if (read.kind != Kind::Key) return release_all(state);
        auto a = make(Action::Kind::Press);
        a.key = read.key;
        std::vector<Action> out{a};
        for (const auto& r : release_all(state)) out.push_back(r);
        return out;
    }
    if (c == u'm') {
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
        it = it == APPS.end() || it + 1 == APPS.end() ? APPS.begin() : it + 1;
        auto a = make(Action::Kind::Front);
        a.pid = it->pid;
        return {a};
    }
    if (!is(read, code::Escape)) state.notice = "Ctrl+] and that key do nothing.";
    return {};
}

void unfold(sim::Session& session, platform::Menu menu, int depth, std::vector<MenuRow>& rows) {
    for (const auto item : session.menu_items(menu)) {
        const auto s = session.menu_item(item);
        if (s.hidden) continue;
        rows.push_back({item.id, depth, s.title, s.state, s.enabled && s.action && s.target,
                        s.separator});
        if (s.submenu.id != 0) unfold(session, s.submenu, depth + 1, rows);
    }
}

// What a character of the text looks like on the terminal: control characters (legacy
// charsets put bytes 0x80 to 0x9F there) would drive the terminal instead of showing.
std::string visible(char32_t c) {
    if (c == U'\t') return "\u21E5";
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        static constexpr char HEX[] = "0123456789ABCDEF";
        return std::string("<") + HEX[(c >> 4) & 0xF] + HEX[c & 0xF] + ">";
    }
    return lurvin_core::text::to_utf8(c);
}

// What the user is told of input no key types; the raw bytes would act on the terminal.
std::string stray_notice(std::string_view text) {
    if (text.size() > 1 && text.front() == '\x1b') {
        static constexpr char HEX[] = "0123456789abcdef";
        std::string shown = "\\x1b";
        for (const char c : text.substr(1)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte > 0x20 && byte < 0x7F) {
                shown += c;
            } else {
                ((shown += "\\x") += HEX[byte >> 4]) += HEX[byte & 0xF];
            }
        }
        return "The terminal sent " + shown + ", a key no US keyboard has.";
    }
    auto told = name_stray(text).describe();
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
        spec.field.multiline = app.text_view;
        session.add_app(spec);
    }
}

Seen look(sim::Session& session) {
    Seen seen;
    if (const auto front = session.frontmost_application()) seen.front = front->pid;
    const auto field = session.field(seen.front);
    const std::u16string_view units = field.text();
    seen.text = platform::from_utf16(units).value_or(U"");
    seen.caret = platform::from_utf16(units.substr(0, field.caret())).value_or(U"").size();
    if (const auto items = session.status_items(); !items.empty()) {
        const auto item = session.status_item(items.front());
        seen.picture = item.title;
        if (item.image.id != 0) {
            const auto png = session.image(item.image).png;
            const auto pictures = app::menu::pictures();
            for (std::size_t i = 0; i < pictures.size(); ++i) {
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

std::string render(const Seen& seen, const State& state) {
    std::string out;
    auto line = [&out](std::string_view text) { (out += text) += '\n'; };

    line("Lurvin on a simulated Mac    menu bar: [" + seen.picture + "] " + seen.tooltip);
    std::string settings;
    for (std::size_t i = 0; i < seen.menu.size(); ++i) {
        if (seen.menu[i].depth != 0 || i + 1 >= seen.menu.size() || seen.menu[i + 1].depth != 1) {
            continue;
        }
        for (std::size_t j = i + 1; j < seen.menu.size() && seen.menu[j].depth == 1; ++j) {
            if (!seen.menu[j].checked) continue;
            if (!settings.empty()) settings += "    ";
            settings += seen.menu[i].title + ": " + seen.menu[j].title;
        }
    }
    line(settings);
    std::string apps = "In front: ";
    for (const auto& app : APPS) {
        if (app.pid == seen.front) {
            apps += std::string(app.name) + " (" + std::string(app.bundle_identifier) + ")";
        }
    }
    if (apps.size() == 10) apps += app_name(seen.front, "Lurvin");
    line(apps);

    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i <= seen.text.size(); ++i) {
        if (i == seen.caret) lines.back() += CARET;
        if (i == seen.text.size()) break;
        if (seen.text[i] == U'\n') {
            lines.emplace_back();
        } else {
            lines.back() += visible(seen.text[i]);
        }
    }
    line("\u2500\u2500\u2500\u2500");
    const auto first = lines.size() > TEXT_LINES ? lines.size() - TEXT_LINES : 0;
    for (std::size_t i = first; i < lines.size(); ++i) line("\u2502 " + lines[i]);
    line("\u2500\u2500\u2500\u2500");

    if (seen.alert) {
        line("Alert: " + seen.alert->message);
        if (!seen.alert->informative.empty()) line("  " + seen.alert->informative);
        std::string buttons = "  [Return] " + (seen.alert->buttons.empty() ? std::string("OK")
                                                                          : seen.alert->buttons[0]);
        for (std::size_t i = 1; i < seen.alert->buttons.size(); ++i) {
            buttons += "  [" + std::to_string(i + 1) + "] " + seen.alert->buttons[i];
        }
        line(buttons);
    } else if (state.mode == State::Mode::Menu) {
        line("Menu (\u2191 \u2193 pick, Return chooses, Esc closes):");
        for (std::size_t i = 0; i < seen.menu.size(); ++i) {
            const auto& row = seen.menu[i];
            std::string text = i == state.selected ? "> " : "  ";
            text += std::string(static_cast<std::size_t>(row.depth) * 4, ' ');
            if (row.separator) {
                text += "\u2500\u2500\u2500";
            } else {
                text += (row.checked ? "\u2713 " : "  ") + row.title;
            }
            line(text);
        }
    }
    line(state.notice);
    line("Type as on a US keyboard; Alt is Option. Ctrl+C quits.");
    line("Ctrl+] then: m menu   c click at the caret   \u2190 \u2192 click beside it   a next application");
    line("             ^ ~ $ @ hold Control, Option, Shift, Command; then a key, or Ctrl+] to let go");
    return out;
}

std::u32string line_before_caret(std::u32string_view text, std::size_t caret) {
    auto before = text.substr(0, std::min(caret, text.size()));
    if (before.ends_with(U'\n')) before.remove_suffix(1);
    const auto start = before.rfind(U'\n');
    return std::u32string(start == std::u32string_view::npos ? before : before.substr(start + 1));
}

}  // namespace lurvin_app::console
