/*
 * Feeds raw terminal bytes through the key decoder and the front end's step function, then
 * compares the resulting actions, notices and drawn screens with expected ones. The tests keep two
 * things apart: State, which step changes from key to key (an open menu, a notice), and Seen, the
 * picture of the session that a test builds and can alter between calls. Screens are plain
 * strings, so the layout tests split them into lines and count columns. Further tests cover
 * reading the text around the caret from a simulated session, following the self-test's log, and
 * naming stray input.
 */
#include <gtest/gtest.h>

#include "lurvin_app/console/console.hpp"
#include "lurvin_app/console/front.hpp"

namespace lurvin_app::console {
namespace {

using K = Action::Kind;
namespace code = keys::code;

// The terminal's bytes, key by key, through the front end; every action in order.
std::vector<Action> drive(State& state, std::string_view bytes, const Seen& seen) {
    std::vector<Action> out;
    while (!bytes.empty()) {
        // With complete set, decode takes a lone ESC as the Escape key instead of waiting for more
        // bytes. Each read then uses at least one byte, which is what ends this loop.
        const auto read = keys::decode(bytes, true);
        bytes.remove_prefix(read.used);
        for (const auto& a : step(state, read, seen)) out.push_back(a);
    }
    return out;
}

// The kind stays at Action's default, which is therefore the one step must give a typed key.
Action press(std::int64_t key_code, std::uint64_t modifiers = 0) {
    Action a;
    a.key = {key_code, false, modifiers};
    return a;
}
Action with_code(K kind, std::int64_t key_code) {
    Action a;
    a.kind = kind;
    a.code = key_code;
    return a;
}
// Each kind carries its number in a field of its own, and actions are compared whole, so the value
// has to go where step puts it. A kind without a number, such as Quit, ignores the value.
Action with(K kind, int value) {
    Action a;
    a.kind = kind;
    if (kind == K::Click) a.move = value;
    if (kind == K::Front) a.pid = value;
    if (kind == K::Choose) a.item = static_cast<std::uint32_t>(value);
    if (kind == K::Answer) a.response = value;
    return a;
}

// The caret counts characters, not bytes: "xin chào" and its line break take 0 to 8, V, i and ệ
// take 9 to 11, so 12 lies just before the final t. In the menu only the items 1, 2, 6, 7, 9 and
// 10 can be chosen; the tests that move through the menu count on this order.
Seen editor() {
    Seen seen;
    seen.front = EDITOR;
    seen.text = U"xin chào\nViệt";
    seen.caret = 12;
    seen.picture = "V";
    seen.tooltip = "Lurvin: Tiếng Việt (Telex)";
    seen.menu = {
        {1, 0, "Tiếng Việt", true, true, false},  {2, 0, "Tiếng Anh", false, true, false},
        {3, 0, "Chuyển nhanh: Control+Shift", false, false, false},
        {4, 0, "", false, false, true},           {5, 0, "Kiểu gõ", false, false, false},
        {6, 1, "Telex", true, true, false},       {7, 1, "VNI", false, true, false},
        {8, 0, "Bảng mã", false, false, false},   {9, 1, "Unicode", true, true, false},
        {10, 0, "Thoát Lurvin", false, true, false},
    };
    return seen;
}

// The actions are all that the bytes may produce, in order; an empty list means that nothing
// reaches the session.
struct StepCase {
    const char* name;
    std::string_view bytes;
    std::vector<Action> actions;
};

TEST(Front, KeysBecomeKeyboardAndMouseActions) {
    // Key codes follow the US layout: t is 17, x is 7, m is 46, a is 0. The menu opens on item 1,
    // so one Down gives item 2 and a second one gives item 6, passing over 3, 4 and 5. Some
    // literals are split after \x1d because a following c or a would be read as another digit of
    // the hex escape.
    const std::vector<StepCase> cases = {
        {"a letter is typed", "t", {press(17)}},
        {"Control+Shift pressed and let go alone", "\x1d^$\x1d",
         {with_code(K::Hold, code::Control), with_code(K::Hold, code::Shift),
          with_code(K::Release, code::Shift), with_code(K::Release, code::Control)}},
        {"Command held for one key", "\x1d@a",
         {with_code(K::Hold, code::Command), press(0), with_code(K::Release, code::Command)}},
        {"a held modifier goes with a key the front end would take", "\x1d~m",
         {with_code(K::Hold, code::Option), press(46), with_code(K::Release, code::Option)}},
        {"the menu: second choosable item", "\x1dm\x1b[B\r", {with(K::Choose, 2)}},
        {"the menu skips what cannot be chosen", "\x1dm\x1b[B\x1b[B\r", {with(K::Choose, 6)}},
        {"the menu stops at its end", "\x1dm\x1b[A\r", {with(K::Choose, 1)}},
        {"Control+] closes the menu; typing goes on", "\x1dm\x1dx", {press(7)}},
        {"a click at the caret", "\x1d" "c", {with(K::Click, 0)}},
        {"a click left of the caret", "\x1d\x1b[D", {with(K::Click, -1)}},
        {"the next application", "\x1d" "a", {with(K::Front, APPS[1].pid)}},
        {"an unknown key after Control+] does nothing", "\x1dzx", {press(7)}},
        {"a character no key types", "ệ", {}},
        {"a byte that starts no character, then a key", "\xc3" "x", {press(7)}},
        {"Control+C", "\x03", {with(K::Quit, 0)}},
    };
    for (const auto& c : cases) {
        // A fresh State for each case keeps a held modifier or an open menu from leaking into the
        // next one.
        State state;
        EXPECT_EQ(drive(state, c.bytes, editor()), c.actions) << c.name;
    }
}

TEST(Front, AnOpenAlertTakesTheKeys) {
    auto seen = editor();
    // The alert belongs to Seen, so it stays open through all the keys below, whatever they
    // answer.
    seen.alert = platform::Alert{"Lurvin đang chạy rồi", "", {"Mở", "Để sau"}};
    State state;
    EXPECT_TRUE(drive(state, "x", seen).empty());
    EXPECT_NE(state.notice, "") << "the user is told how to answer";
    EXPECT_EQ(drive(state, "3", seen), std::vector<Action>{}) << "there is no third button";
    // Buttons are numbered from 1 on the keyboard but from alert_first_button in the response, so
    // "2" answers with that value plus 1. Return stands for the first button.
    EXPECT_EQ(drive(state, "2", seen), std::vector{with(K::Answer, platform::alert_first_button + 1)});
    EXPECT_EQ(drive(state, "\r", seen), std::vector{with(K::Answer, platform::alert_first_button)});
}

TEST(Front, TheScreenShowsTheSession) {
    State state;
    auto seen = editor();
    const auto typing = render(seen, state);
    for (const char* part : {"[V] Lurvin: Tiếng Việt (Telex)", "Kiểu gõ: Telex", "Bảng mã: Unicode",
                             "TextEditor (com.example.TextEditor)", "│ xin chào\n",
                             "│ Việ\u258Ft\n", "Ctrl+] then: m menu"}) {
        EXPECT_NE(typing.find(part), std::string::npos) << part << " in\n" << typing;
    }
    // The menu's last item is a good probe: its title appears nowhere on the screen while the menu
    // is closed.
    EXPECT_EQ(typing.find("Thoát Lurvin"), std::string::npos) << "the menu is closed";

    (void)drive(state, "\x1dm\x1b[B", seen);
    // One Down has moved the marker to the second item. The check mark has a column of its own,
    // apart from the marker, and items of depth 1 are indented further.
    const auto menu = render(seen, state);
    for (const char* row : {"\n  \u2713 Tiếng Việt\n", "\n>   Tiếng Anh\n", "\n      \u2713 Telex\n"}) {
        EXPECT_NE(menu.find(row), std::string::npos) << row << " in\n" << menu;
    }

    (void)drive(state, "\x1b", seen);
    // Comparing whole screens also shows that the visit to the menu left no notice or other trace
    // in State.
    EXPECT_EQ(render(seen, state), typing) << "Escape closes the menu";

    seen.alert = platform::Alert{"Chưa cấp quyền", "Mở Cài đặt Hệ thống", {"Mở", "Để sau"}};
    // U+009B is a control character that a terminal may take as the start of an escape sequence,
    // so it must be drawn as visible text, here <9B>. The tab becomes an arrow one column wide.
    seen.text = U"a\x9B\tb";
    seen.caret = 0;
    const auto alert = render(seen, state);
    for (const char* part : {"Alert: Chưa cấp quyền", "Mở Cài đặt Hệ thống",
                             "[Return] Mở  [2] Để sau", "│ \u258Fa<9B>\u21E5b"}) {
        EXPECT_NE(alert.find(part), std::string::npos) << part << " in\n" << alert;
    }
}

// Lines of a rendered screen, and the columns each takes (every character drawn here is one
// column wide; the reverse video takes none).
std::vector<std::string> screen_lines(const std::string& screen) {
    // Relies on a screen whose last line ends in '\n' too: start then lands exactly on
    // screen.size() and the loop stops. No empty line is added after that last break.
    std::vector<std::string> out;
    for (std::size_t start = 0; start < screen.size();) {
        const auto end = screen.find('\n', start);
        out.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
std::size_t width_of(std::string_view line) {
    // Counts the bytes that begin a character by leaving out UTF-8 continuation bytes, those of
    // the form 10xxxxxx. "Việt" has 6 bytes, two of them continuation bytes, and so counts as 4.
    std::size_t n = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b') {
            // Leaves i on the final 'm' of the escape sequence; the loop's own increment then
            // steps past it.
            i = line.find('m', i);
            continue;
        }
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// Every full line repeats one letter, a for the first, b for the second, starting over after 26,
// so a drawn line tells where it came from. The caret stands after a last, shorter line, which a
// screen must scroll to in order to show it.
Seen long_text(std::size_t lines, std::size_t columns) {
    Seen seen = editor();
    seen.text.clear();
    for (std::size_t i = 0; i < lines; ++i) {
        seen.text += std::u32string(columns, U'a' + static_cast<char32_t>(i % 26)) + U"\n";
    }
    seen.text += U"cuối";
    seen.caret = seen.text.size();
    return seen;
}

// ESC [ B is what decode reads as the Down key.
std::string down(int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += "\x1b[B";
    return keys;
}

TEST(Front, TheScreenFitsTheTerminal) {
    auto many_rows = editor();
    // Adds 30 choosable items after the 6 that editor() already has, which makes the menu longer
    // than most of the terminals tried below.
    for (std::uint32_t i = 0; i < 30; ++i) many_rows.menu.push_back({100 + i, 1, "Mục " + std::to_string(i), false, true, false});
    auto alert = long_text(50, 200);
    // The run of 300 y is wider than the widest terminal tried, 120 columns, so breaking at spaces
    // alone cannot make it fit.
    alert.alert = platform::Alert{"Chưa cấp quyền Trợ năng",
                                  std::string(40, 'x') + " " + std::string(300, 'y') + " Mở Cài đặt Hệ thống rồi bật Lurvin trong mục Trợ năng.",
                                  {"Mở Cài đặt", "Để sau"}};
    struct Screen {
        const char* name;
        Seen seen;
        std::string keys;  // before drawing
        std::string_view shown;  // must be on the screen
    };
    // Counting choosable items from 0, the added ones begin at 6, so 10 times Down reaches "Mục
    // 4". There are 36 in all, so 45 times Down goes past the end and must stay on "Mục 29".
    const std::vector<Screen> screens = {
        {"a full field", long_text(200, 150), "", "cuối\u258F"},
        {"the menu open", many_rows, "\x1dm" + down(10), ">       Mục 4"},
        {"the menu at its end", many_rows, "\x1dm" + down(45), ">       Mục 29"},
        {"an alert", alert, "", "[Return] Mở Cài đặt"},
    };
    // Size gives rows first, then columns.
    for (const Size size : {Size{24, 80}, Size{40, 120}, Size{12, 40}, Size{4, 20}}) {
        for (const auto& screen : screens) {
            State state;
            (void)drive(state, screen.keys, screen.seen);
            const auto lines = screen_lines(render(screen.seen, state, size));
            const auto where = std::string(screen.name) + " on " + std::to_string(size.columns) + "x" + std::to_string(size.rows);
            ASSERT_FALSE(lines.empty()) << where;
            EXPECT_LE(lines.size(), size.rows) << where;
            EXPECT_TRUE(lines[0].starts_with("Lurvin on a")) << where << ": the status line first";
            for (const auto& l : lines) EXPECT_LE(width_of(l), size.columns) << where << ": " << l;
            // Below 12 rows there may be no room for the part in question, so the 4 x 20 terminal
            // is held only to the size limits and the status line.
            if (size.rows >= 12) {
                std::string all;
                for (const auto& l : lines) all += l + "\n";
                EXPECT_NE(all.find(screen.shown), std::string::npos) << where << ":\n" << all;
            }
        }
    }
}

TEST(Front, TheKeysOfTheFrontEndFitEightyColumns) {
    const auto lines = screen_lines(render(editor(), State{}, Size{24, 80}));
    // Stops the test here if there are fewer lines, since the unsigned subtraction below would
    // otherwise wrap around.
    ASSERT_GE(lines.size(), 3u);
    for (std::size_t i = lines.size() - 3; i < lines.size(); ++i) {
        // The ellipsis is the mark render leaves where it cuts a line.
        EXPECT_EQ(lines[i].find("\u2026"), std::string::npos) << "not cut: " << lines[i];
    }
    EXPECT_TRUE(lines.back().ends_with("Ctrl+] lets go")) << lines.back();
}

TEST(Front, TheFieldScrollsAroundTheCaret) {
    struct Case {
        const char* name;
        Seen seen;
        std::vector<std::string> view;  // the field's lines on a terminal of 20 x 12
    };
    // The text is 40 characters long. Of the 20 columns the frame takes 2, which leaves 18 for the
    // text, the caret and any ellipsis: in the first case 1 + 16 + 1.
    auto one_line = editor();
    one_line.text = U"mot hai ba bon nam sau bay tam chin muoi";
    one_line.caret = one_line.text.size();
    auto middle = one_line;
    middle.caret = 4;
    auto read_part = one_line;
    // An ellipsis must appear although the line's first character is in view, because more text
    // comes before the part that was read.
    read_part.more_before = true;
    read_part.caret = 8;
    auto lines = long_text(10, 3);
    lines.caret = 5;  // on the second line
    const std::vector<Case> cases = {
        {"the end of a long line", one_line, {"\u2026ay tam chin muoi\u258F"}},
        {"the start of a long line", middle, {"mot \u258Fhai ba bon n\u2026"}},
        {"a line begun before the part read", read_part, {"\u2026mot hai \u258Fba bon \u2026"}},
        {"lines after the caret's fill the room", lines, {"aaa", "b\u258Fbb", "ccc"}},
    };
    for (const auto& c : cases) {
        const auto screen = screen_lines(render(c.seen, State{}, Size{12, 20}));
        std::vector<std::string> view;
        for (const auto& l : screen) {
            if (l.starts_with("\u2502 ")) view.push_back(l.substr(std::string_view("\u2502 ").size()));
        }
        // Lines beyond the expected ones are not compared. A screen with fewer lines still fails,
        // as the view is never padded.
        if (view.size() > c.view.size()) view.resize(c.view.size());
        EXPECT_EQ(view, c.view) << c.name;
    }
}

TEST(Front, ASelectionIsShownAsSuch) {
    auto seen = editor();  // "xin chào\nViệt"
    seen.caret = seen.text.size();  // as Command+A leaves it
    seen.selected_from = 0;
    seen.selected_to = seen.text.size();
    const auto screen = render(seen, State{});
    // Reverse video is switched off before each line break and on again in the next line, so it
    // cannot spill into the frame. The caret is drawn after the selection, outside it.
    EXPECT_NE(screen.find("\u2502 \x1b[7mxin chào\x1b[27m\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2502 \x1b[7mViệt\x1b[27m\u258F\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("selected: the next key replaces it"), std::string::npos) << screen;
}

TEST(Front, ALookReadsOnlyTheTextAroundTheCaret) {
    sim::Session session;
    add_apps(session);
    std::u16string text;
    for (int i = 0; i < 3000; ++i) text += u"vi\u1EC7t nam\n";
    // Each line takes 9 UTF-16 units with its break, and 15003 is 1667 times 9, so the caret
    // stands right before a "việt nam".
    session.set_field(EDITOR, text, 15003);  // at the start of a line
    auto seen = look(session, 100);
    EXPECT_TRUE(seen.more_before);
    // A reach of 100 yields 200 characters out of 27000, so the cost of a look does not grow with
    // the field.
    EXPECT_EQ(seen.text.size(), 200u);
    EXPECT_EQ(seen.text.substr(seen.caret, 8), U"vi\u1EC7t nam") << "the caret stays where it was";
    EXPECT_EQ(seen.selected_from, seen.selected_to);

    session.modifier(keys::code::Command, true);
    session.press(0);  // Command+A
    session.modifier(keys::code::Command, false);
    seen = look(session, 100);
    // The selection covers the whole field, but its ends are given as positions in the part read
    // and are clipped to it.
    EXPECT_EQ(seen.selected_from, 0u);
    EXPECT_EQ(seen.selected_to, seen.text.size()) << "the selection, as far as it was read";
}

TEST(Front, TheLineJustTyped) {
    // The caret at 8 is behind the last line break, where its own line is still empty, so the line
    // that was just finished is returned. The caret at 4 likewise gives "một", although "hai"
    // follows it.
    EXPECT_EQ(line_before_caret(U"một\nhai\n", 8), U"hai");
    EXPECT_EQ(line_before_caret(U"một\n", 4), U"một");
    EXPECT_EQ(line_before_caret(U"một\nhai\n", 4), U"một") << "the caret's line decides";
    EXPECT_EQ(line_before_caret(U"", 0), U"");
}

TEST(Front, TheSelfTestIsFollowedThroughItsLog) {
    // The padding and the number in front are dropped, whatever the width of the number.
    EXPECT_EQ(log_message("    1234 TEST đúng"), "TEST đúng");
    EXPECT_EQ(log_message("123456789 TEST XONG: 1 đúng, 0 sai"), "TEST XONG: 1 đúng, 0 sai");

    struct Run {
        const char* name;
        std::vector<std::string_view> messages;
        std::optional<int> status;
        std::string summary;
    };
    // The counts come from the closing "TEST XONG" message, not from adding up single results: the
    // first run has one "TEST đúng" but reports 12. Status 0 takes at least one pass and no
    // failure, so a run that ends with 0 and 0 counts as failed. A run that cannot start ends
    // without a closing message, and until an end is seen the status stays empty.
    const std::vector<Run> runs = {
        {"all passed", {"TEST đúng", "TEST XONG: 12 đúng, 0 sai"}, 0, "12 passed, 0 failed"},
        {"one failed", {"TEST SAI [chậm] cần \"a\", ra \"b\"", "TEST XONG: 11 đúng, 1 sai"}, 1,
         "11 passed, 1 failed"},
        {"stopped early", {"TEST DỪNG: ứng dụng khác đang ở trước", "TEST XONG: 0 đúng, 0 sai"}, 1,
         "0 passed, 0 failed"},
        {"could not run", {"TEST không chạy được: chưa có quyền Trợ năng"}, 1, "0 passed, 0 failed"},
        {"no rounds", {"TEST bắt đầu, gõ vào cửa sổ của Lurvin", "TEST XONG: 0 đúng, 0 sai"}, 1,
         "0 passed, 0 failed"},
        {"a set whose setting is not in force",
         {"TEST cần đổi cài đặt enabled=false (menu \"Tiếng Anh\") để chạy bộ ca english; chưa "
          "chạy ca nào",
          "TEST XONG: 0 đúng, 0 sai"},
         1, "0 passed, 0 failed"},
        {"still running", {"TEST bắt đầu, gõ vào cửa sổ của Lurvin"}, std::nullopt, ""},
    };
    for (const auto& run : runs) {
        TestProgress progress;
        for (const auto m : run.messages) follow(progress, m);
        EXPECT_EQ(progress.status, run.status) << run.name;
        EXPECT_EQ(progress.summary, run.summary) << run.name;
    }
}

TEST(Front, StrayInputIsNamedVisibly) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string told;
    };
    // Characters are listed once, in order of first appearance; those that would show nothing are
    // given by code point. Bytes that are not UTF-8 are listed apart, one by one, even where two
    // of them begin a character together, as \xe1\x80 does.
    const std::vector<Case> cases = {
        {"every character, each once", "ệxệ", "not on a US keyboard, not typed: \"ệ\", \"x\""},
        {"control characters", "\x1b[1m\r\x7f", "not on a US keyboard, not typed: \\x1b, \"[\", \"1\", \"m\", \\x0d, \\x7f"},
        {"invisible characters", "\xef\xbb\xbf\u200b\u0301\u0085",
         "not on a US keyboard, not typed: U+FEFF, U+200B, U+0301, U+0085"},
        {"bytes that are not UTF-8", "\xff\xc3" "a\xe1\x80",
         "not on a US keyboard, not typed: \"a\"; not UTF-8, not typed: \\xff, \\xc3, \\xe1, \\x80"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_stray(c.bytes).describe(), c.told) << c.name;
    }

    // The number 57 is not in the decoder's table, so the whole sequence comes back as untypeable
    // and the notice can quote it.
    const std::vector<std::pair<std::string_view, std::string>> notices = {
        {"ệ", "Not on a US keyboard, not typed: \"ệ\"."},
        {"\xff", "Not UTF-8, not typed: \\xff."},
        {"\x1b[57~", "The terminal sent \\x1b[57~, a key no US keyboard has."},
    };
    for (const auto& [bytes, notice] : notices) {
        State state;
        (void)drive(state, bytes, editor());
        EXPECT_EQ(state.notice, notice);
        // The editor has no selection, so render has no reason to use reverse video, and an escape
        // byte found here could only have come from the notice quoting its input raw.
        EXPECT_EQ(render(editor(), state).find('\x1b'), std::string::npos) << notice;
    }
}

}  // namespace
}  // namespace lurvin_app::console
