/*
 * Tests typing from end to end: it posts key events like those of a keyboard into the program's
 * own window or another application, reads the field back and compares the text with what is
 * expected. start prepares a Context and runs the test on its own thread, where the Runner picks a
 * set of cases from the environment and, round by round, clears the field, types, waits and reads.
 * Expected text comes from a fixed table or, where that has no row, from running the engine
 * directly on the same keys. Work on the program's own text view and on input sources goes through
 * on_main::call. Key timings come from a seeded generator, so a run can be repeated with the same
 * rhythm.
 */
#include "lurvin_app/app/typetest.hpp"

#include <algorithm>
#include <charconv>

#include "lurvin_app/app/layout.hpp"
#include "lurvin_app/app/screen.hpp"
#include "lurvin_app/app/tap_steps.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_app::app::typetest {
namespace {

using namespace std::chrono_literals;
using lurvin_core::engine::Engine;
using lurvin_core::engine::Key;
using lurvin_core::engine::Output;
using platform::Event;

constexpr std::string_view WINDOW_TITLE = "Lurvin: test gõ nhanh (đừng chạm bàn phím)";
constexpr double WINDOW_WIDTH = 640, WINDOW_HEIGHT = 220;
constexpr double STALL_PERIOD_SECONDS = 1.0;
constexpr std::uint32_t DEFAULT_ROUNDS = 3;
constexpr std::string_view PAUSE_SOURCE = "com.apple.inputmethod.VietnameseSimpleTelex";

constexpr std::int64_t KEY_A = 0, KEY_SPACE = 49, KEY_DELETE = 51, KEY_LEFT = 123, KEY_RIGHT = 124,
                       KEY_CONTROL = 59;
// Control with the left-Control device bit: what the keyboard reports for the left key.
constexpr std::uint64_t LEFT_CONTROL_DOWN = platform::flag::control | 0x01;

// ---- The cases.

struct Pair {
    // In typed inputs '<' is a Backspace, '^' a tap of Control and '~' an Escape; PUNCTUATION maps
    // them to keys.
    std::string_view input;
    // The whole field after the last key. For "this is <<<" the three Backspaces take the space,
    // the s and the i, which leaves "this "; with five, the space and s before them go too, which
    // leaves "thi".
    std::string_view expected;
};
// The product's own expectations; an input found here takes this text in every list. Rows 1
// to 18 are the English-in-context cases, rows 19 to 26 the defaults.
constexpr std::array<Pair, 26> PAIRS{{
    {"check this ", "check this "},
    {"this file ", "this file "},
    {"this file.", "this file."},
    {"this is a test ", "this is a test "},
    {"how is this?", "how is this?"},
    {"file this nghieemj ", "file thí nghiệm "},
    {"thi sinh this nghieemj ", "thi sinh thí nghiệm "},
    {"this sinh ddi thi ", "thí sinh đi thi "},
    {"email thisn< sinh ", "email thí sinh "},
    {"this is <<<", "this "},
    {"this is <<<<<", "thi"},
    {"tesst.", "test."},
    {"tesst test ", "test test "},
    {"lefft ", "left "},
    {"banhs test ", "bánh tét "},
    {"GDD PGDD HDDND ", "GĐ PGĐ HĐND "},
    {"dcd DcD dkd ", "đc Đc đk "},
    {"HDDD DVD ", "HDD DVD "},
    {"isso casse corre ", "iso case core "},
    {"inffo usser vissa.", "info user visa."},
    {"cloudflare docker windows ", "cloudflare docker windows "},
    {"GDD PGDD HDDND ", "GĐ PGĐ HĐND "},
    {"dcd DcD dkd DVD ", "đc Đc đk DVD "},
    {"tieengs vieetj ddaay nos ", "tiếng việt đây nó "},
    {"acrass bearerr biosiss ", "acras bearer biosis "},
    {"wwith offfice tesst beastss ", "with office test beasts "},
}};
// Splits PAIRS by position: plan gives the first 18 rows to "context" and the remaining 8 to
// "defaults". A row added to the first group must raise this number too.
constexpr std::size_t CONTEXT_ROWS = 18;

constexpr std::array<std::string_view, 8> DEFAULT_SENTENCES{
    "suwar cuwar muwa chuwar dduwar nuwar",      "ddeer meenf neeus vaatj chuwar ddeer oor",
    "as es os is us ys af ef ar er ax ex aj ej", "tieengs vieetj nguwowif dduowcj khoong",
    "hoaf binhf quaats nghieeng khoer thuowr",   "Vieetj Nam ddc ddk xin chaof caacs banj",
    "mootj hai ba boons nawm sasu bayr tasm",    "ddaay laf caau thuwr gox nhanh cuar anh Nam",
};
// Each Backspace falls inside a word, so the engine has to go on with a word that has just lost a
// letter. These inputs have no row in PAIRS, so the engine supplies the expected text.
constexpr std::array<std::string_view, 3> EDIT_SENTENCES{
    "ddau<ay nuwa<xa vieet<tj",
    "chuar<a ddaau<y khoong<g",
    "tieeng<gs muoon<ns hoaw<f",
};
// Square brackets are ordinary keys to type here, unlike in MISS_CASES, where they mark a letter
// that bypasses the tap.
constexpr std::array<std::string_view, 7> FEATURE_SENTENCES{
    "these^ vieetj ^these nhes ",
    "xin chaof. tooi ddi hocj. ",
    "ng[]if tr[ngf cca kkoong ttaayf ",
    "vieetj~ nam ddaay~ nhes ",
    "vn, ko. hcm VN Ko ",
    "ddi ddaau? ko. ccos. ",
    "fos bihf coffee pass this most ",
};
constexpr std::array<std::string_view, 2> ENGLISH_SENTENCES{
    "tieengs vieetj nguwowif ",
    "Vieetj Nam ddc. ",
};
// In "n[u]wxa" the n is posted normally, the u goes straight to the application, and w, x and a
// are posted again. The result can be "nữa" only if the missed u is picked up from the field.
constexpr std::array<Pair, 5> MISS_CASES{{
    {"n[u]wxa", "nữa"},
    {"dd[a]ay", "đây"},
    {"tie[e]ngs", "tiếng"},
    {"Vieetj [N]am", "Việt Nam"},
    {"vi[e]etj", "việt"},
}};
// The arrows are caret keys. In "vieet←→j" the caret ends where it was, but the caret keys have
// made the engine drop its word, so the j can change it only if the word is taken up again from
// the field.
constexpr std::array<Pair, 5> REEDIT_CASES{{
    {"vieet←→j", "việt"},
    {"tieeng←→s", "tiếng"},
    {"xin chao←→f", "xin chào"},
    {"Vieet←→j nam", "Việt nam"},
    {"viet←j", "viejt"},  // the caret stands inside the word: the j is typed as it is
}};

// Case sets that cannot pass under the default settings, and the setting each needs.
struct Need {
    std::string_view set;      // the value of LURVIN_TYPETEST_CASES
    std::string_view setting;  // as the settings file writes it
    std::string_view where;    // where the user changes it
    // True when the setting is already in force and the set can run.
    bool (*met)(const InForce&);
};
// Sets that are not listed here start under whatever settings are in force.
constexpr std::array<Need, 3> NEEDS{{
    {"english", "enabled=false", "menu \"Tiếng Anh\"", [](const InForce& f) { return !f.enabled; }},
    {"reedit", "reedit_word=true", "\"Sửa tiếp từ cũ sau khi click\" trong Cài đặt",
     [](const InForce& f) { return f.reedit_word; }},
    {"vni", "charset=vni", "menu \"Bảng mã\", \"VNI Windows\"",
     [](const InForce& f) { return f.charset == lurvin_core::charset::Charset::Vni; }},
}};

// No row means no fixed answer: the case then keeps an empty expectation and expected() works the
// text out with the engine.
std::optional<std::string_view> pair_expected(std::string_view input) {
    for (const auto& p : PAIRS) {
        if (p.input == input) return p.expected;
    }
    return std::nullopt;
}

template <class List>
void add_typing(Plan& plan, const List& inputs) {
    for (std::string_view input : inputs)
        plan.cases.push_back({input, pair_expected(input)});
}

// ---- The keyboard.

// A letter's key code: its place on a US keyboard, as the hotkeys read it.
std::optional<std::int64_t> letter_code(char32_t lower) {
    // Searches hotkey_key backwards, trying each code until one gives the wanted letter: 'a' is
    // found at 0, 'n' at 45. The letter must be lowercase, as the hotkey table holds no capitals.
    // Its highest code is 122, so 128 tries cover it.
    const auto want = lurvin_prefs::hotkey::HotkeyKey::character(static_cast<char>(lower));
    for (std::int64_t code = 0; code < 128; ++code) {
        if (tap::hotkey_key(code) == want) return code;
    }
    return std::nullopt;
}

// What it takes to type one character: the key, the text its event carries and whether Shift is
// held.
struct Mapped {
    std::int64_t keycode;
    char16_t text;  // 0: the event carries no text
    bool shift;
};

struct Punctuation {
    char32_t c;
    Mapped key;
};
// key_for looks here before it tries letters. '!' is key 18 with Shift, the key that gives '1'
// without it. Control carries no text, so it is marked with 0.
constexpr std::array<Punctuation, 10> PUNCTUATION{{
    {U' ', {KEY_SPACE, u' ', false}},
    {U'!', {18, u'!', true}},
    {U',', {43, u',', false}},
    {U'.', {47, u'.', false}},
    {U'<', {KEY_DELETE, 0x08, false}},
    {U'?', {44, u'?', true}},
    {U'[', {33, u'[', false}},
    {U']', {30, u']', false}},
    {U'^', {KEY_CONTROL, 0, false}},
    {U'~', {53, 0x1B, false}},
}};

bool is_ascii_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// 'N' becomes the code of 'n', 45, with the text 'N' and Shift. Digits and accented letters have
// no mapping; plan_keys and type_missed then skip the character without a word, so a new case must
// keep to the characters known here.
std::optional<Mapped> key_for(char32_t c) {
    for (const auto& p : PUNCTUATION) {
        if (p.c == c) return p.key;
    }
    if (!is_ascii_letter(c)) return std::nullopt;
    // Enough to tell the case, because non-letters have already been turned away.
    const bool capital = c <= U'Z';
    const auto code = letter_code(capital ? c - U'A' + U'a' : c);
    if (!code) return std::nullopt;
    return Mapped{*code, static_cast<char16_t>(c), capital};
}

std::chrono::nanoseconds jittered(std::uint32_t ms, std::uint64_t r) {
    const auto permille = 700 + r % 600;  // a factor from 0.700 to 1.299
    // Milliseconds times a thousandth factor times 1000 gives nanoseconds: 70 ms at 700 is
    // 49,000,000 ns, or 49 ms, and at 1299 it is 90.93 ms.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(ms * permille * 1000));
}

// A key event as the keyboard makes it. The system makes a modifier key's keyboard event a
// modifier change, which is how the tap must see a Control tap.
Event hardware_event(std::int64_t keycode, bool down, std::uint64_t flags, std::u16string text) {
    // The event does not get the SYNTHETIC_MARKER that lets apply_output's own keys by, since the
    // tap has to treat these as typed by the user.
    Event e = Event::keyboard(platform::source_state::hid, keycode, down);
    if (tap::is_modifier_key(keycode)) e.type = platform::event_type::flags_changed;
    e.flags = flags;
    e.text = std::move(text);
    return e;
}

// ---- The field.

std::optional<platform::Element> focused_element(platform::Platform& platform) {
    // A failed call, a missing value and a value of some other type all count as no focused field.
    const auto focused =
        platform.ax_copy_attribute(platform.ax_system_wide(), "AXFocusedUIElement");
    if (focused.error != platform::AxError::success || !focused.value) return std::nullopt;
    if (const auto* element = std::get_if<platform::Element>(&*focused.value)) return *element;
    return std::nullopt;
}

// Nothing means the text could not be read, which is not the same as an empty field: clear()
// depends on the difference.
std::optional<std::u32string> ax_value(platform::Platform& platform, platform::Element element) {
    const auto value = platform.ax_copy_attribute(element, "AXValue");
    if (value.error != platform::AxError::success) return std::nullopt;
    const auto units = screen::to_string(value.value);
    if (!units) return std::nullopt;
    return platform::from_utf16(*units);
}

std::u32string u32(std::string_view utf8) {
    return lurvin_core::text::from_utf8(utf8);
}

// ---- The run.

class Runner {
  public:
    // Keeps a reference to the Context, which must therefore outlive the Runner.
    explicit Runner(const Context& ctx) : ctx_(ctx), p_(ctx.platform) {}

    // An empty result means that the pause test could not run here at all. A set stopped for want
    // of a setting still returns a Summary, with 0 passed and 0 failed.
    std::optional<Summary> run() {
        p_.sleep_for(500ms);
        if (ctx_.target) {
            debug::log("TEST bắt đầu, gõ vào {}", *ctx_.target);
            enable_app_accessibility(p_);
        } else {
            debug::log("TEST bắt đầu, gõ vào {}", "cửa sổ của Lurvin");
        }
        const auto cases = p_.environment("LURVIN_TYPETEST_CASES");
        if (const auto missing = missing_setting(cases, in_force(ctx_.statics))) {
            // Not one case of the set could pass: say what to change instead of failing them.
            debug::log("{}", *missing);
            debug::log("TEST XONG: {} đúng, {} sai", summary_.passed, summary_.failed);
            return summary_;
        }
        const auto p = plan(cases);
        switch (p.mode) {
            case Plan::Mode::Typing:
                typing(p);
                break;
            case Plan::Mode::Miss:
                fixed_cases(p, "lọt phím", &Runner::type_missed);
                break;
            case Plan::Mode::Reedit:
                fixed_cases(p, "sửa từ cũ", &Runner::type_reedit);
                break;
            case Plan::Mode::Pause:
                if (!pause()) return std::nullopt;
                break;
        }
        debug::log("TEST XONG: {} đúng, {} sai", summary_.passed, summary_.failed);
        return summary_;
    }

  private:
    // Checked before each round, because posted keys go to whichever application is in front. When
    // it fails the remaining rounds are dropped and not counted as failures.
    bool front() {
        if (front_is(p_, ctx_.target)) return true;
        debug::log("TEST DỪNG: ứng dụng khác đang ở trước");
        return false;
    }

    // The wait gives the application time to take in the last keys. A failed read yields the
    // UNREADABLE text, which is compared and logged like any other result.
    std::u32string settle_and_read() {
        p_.sleep_for(500ms);
        return read_value(ctx_).value_or(std::u32string(UNREADABLE));
    }

    void count(bool ok) { ++(ok ? summary_.passed : summary_.failed); }

    void typing(const Plan& plan) {
        const auto n = rounds(p_);
        // The copy is changed for the expected text alone. What is really typed follows the
        // charset in force, which missing_setting has already required to be VNI for this set.
        auto config = ctx_.config;
        if (plan.vni) config.charset = lurvin_core::charset::Charset::Vni;
        // Starts from the same seed in each run but carries on through all speeds, cases and
        // rounds, so runs repeat while the rounds within one differ in rhythm.
        std::uint64_t state = SEED;
        for (const auto& speed : SPEEDS) {
            for (const auto& c : plan.cases) {
                // Depends on the case and the config, not on speed or round, so it is worked out
                // once for all rounds.
                const auto want = expected(c, config, plan.english);
                for (std::uint32_t round = 1; round <= n; ++round) {
                    if (!front()) return;
                    clear(ctx_);
                    debug::log("TEST gõ [{}, lần {}] {}", speed.name, round, debug::dbg(c.input));
                    type_keys(p_, u32(c.input), speed.interval_ms, speed.hold_ms, state);
                    const auto got = settle_and_read();
                    count(got == want);
                    if (got == want) {
                        debug::log("TEST đúng");
                    } else {
                        debug::log("TEST SAI [{}] cần {}, ra {}", speed.name, debug::dbg(want),
                                   debug::dbg(got));
                    }
                }
            }
        }
    }

    // Unlike typing(), this has no loop over speeds, as the two typing methods passed in use fixed
    // timings of their own.
    void fixed_cases(const Plan& plan, std::string_view label,
                     void (Runner::*type)(std::u32string_view)) {
        for (const auto& c : plan.cases) {
            const auto n = rounds(p_);
            const auto want = u32(c.expected.value_or(c.input));
            for (std::uint32_t round = 1; round <= n; ++round) {
                if (!front()) return;
                clear(ctx_);
                debug::log("TEST gõ [{}, lần {}] {}", label, round, debug::dbg(c.input));
                (this->*type)(u32(c.input));
                const auto got = settle_and_read();
                count(got == want);
                if (got == want) {
                    debug::log("TEST đúng");
                } else {
                    debug::log("TEST SAI [{}] cần {}, ra {}", label, debug::dbg(want),
                               debug::dbg(got));
                }
            }
        }
    }

    // A bracketed key goes straight to the application: the tap never sees it, but the
    // system counts it, and the next key the tap sees re-reads the word before the caret.
    void type_missed(std::u32string_view input) {
        // Looked up once for the whole input. If no application is in front, a bracketed key has
        // nowhere to go and is dropped.
        const auto app = p_.frontmost_application();
        bool past_tap = false;
        for (const char32_t c : input) {
            if (c == U'[' || c == U']') {
                // The brackets switch the route and are not typed themselves: '[' turns it past
                // the tap, ']' turns it back.
                past_tap = c == U'[';
                continue;
            }
            std::optional<Mapped> key;
            if (c == U' ' || is_ascii_letter(c)) key = key_for(c);
            if (!key) continue;
            const auto flags = key->shift ? platform::flag::shift : 0;
            const std::u16string text(1, key->text);
            for (const bool down : {true, false}) {
                const auto e = hardware_event(key->keycode, down, flags, text);
                if (!past_tap) {
                    p_.post(e);
                } else if (app) {
                    p_.post_to_pid(app->pid, e);
                }
            }
            if (past_tap) {
                // The missed letter must have reached the field before the next key makes the tap
                // read it, so the wait comes before the flag. A true reread_now makes missed_keys
                // ask for a read whatever the key counts say.
                p_.sleep_for(200ms);
                ctx_.statics.REREAD_NOW = true;
            }
            p_.sleep_for(120ms);
        }
    }

    void type_reedit(std::u32string_view input) {
        for (const char32_t c : input) {
            if (c == U'←' || c == U'→') {
                // classify turns both arrow keys into an abort, which ends the word in progress.
                // The next letter then meets an empty engine, the condition under which
                // engine_step resumes a kept word.
                press_with(p_, c == U'←' ? KEY_LEFT : KEY_RIGHT, 0);
                p_.sleep_for(300ms);
                continue;
            }
            // Starting over at 1 gives each character the same hold: the first draw is 1082269761,
            // whose remainder by 600 is 561, so 70 ms becomes 70 × 1.261 = 88.27 ms.
            std::uint64_t state = 1;
            type_keys(p_, std::u32string(1, c), 120, 70, state);
            p_.sleep_for(120ms);
        }
    }

    // Typing must pause while a non-Latin input source is selected and come back with the
    // source before. False when the test cannot run here at all.
    bool pause() {
        const auto before = on_main::call(p_, [this] { return layout::current(p_); });
        // Two things can be absent: the answer of the call on the main thread, and the input
        // source within it.
        if (!before || !*before) {
            debug::log("TEST không chạy được: không đọc được nguồn nhập");
            return false;
        }
        // Kept so that the user's own input source can be selected again afterwards.
        const auto id = (*before)->id;
        if (!on_main::call(p_, [this] {
                 return layout::select(p_, PAUSE_SOURCE);
             }).value_or(false)) {
            debug::log("TEST không chạy được: chưa bật nguồn nhập {}", PAUSE_SOURCE);
            return false;
        }
        // Selecting a source does not update PAUSED at once; the program has to learn of the
        // change first.
        p_.sleep_for(1500ms);
        // Read while the other source is still selected, but judged only after the old one has
        // been asked for again. By then the live value should have changed.
        const bool paused = ctx_.statics.PAUSED.load();
        clear(ctx_);
        std::uint64_t state = 1;
        const std::u32string keys = U"tieengs ";
        type_keys(p_, keys, 120, 70, state);
        // What the other input source makes of the keys is logged for the reader and not counted.
        debug::log("TEST {} gõ \"tieengs \" ra {}", PAUSE_SOURCE, debug::dbg(settle_and_read()));

        (void)on_main::call(p_, [&] { return layout::select(p_, id); });
        p_.sleep_for(1500ms);
        check(paused, "tạm ngừng khi dùng bộ gõ khác");
        check(!ctx_.statics.PAUSED.load(), "gõ lại khi về nguồn nhập cũ");

        // The two checks above are already counted, so the summary stands even though the last
        // part is left out.
        if (!front()) return true;
        clear(ctx_);
        state = 1;
        const std::u32string again = U"tieengs vieetj ";
        type_keys(p_, again, 120, 70, state);
        const auto got = settle_and_read();
        // A fresh engine with the same config gives the text that the same keys should produce
        // once typing is back.
        Engine engine(ctx_.config);
        const auto want = lurvin_core::engine::simulate(engine, again);
        std::string label;
        debug::format_into(label, "cần {}, ra {}", debug::dbg(want), debug::dbg(got));
        check(got == want, label);
        return true;
    }

    void check(bool ok, std::string_view label) {
        count(ok);
        if (ok) {
            debug::log("TEST đúng: {}", label);
        } else {
            debug::log("TEST SAI [nguồn nhập] {}", label);
        }
    }

    const Context& ctx_;
    platform::Platform& p_;
    Summary summary_;
};

}  // namespace

// A xorshift step: it updates the state and returns it. A state of 0 would stay 0 for ever and
// every delay would get the factor 0.700, so callers must start from another number.
std::uint64_t next(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// An unset variable and an unknown name both lead to the last branch, the default and edit
// sentences. "vni" types those same sentences and differs just in the flag that changes the
// expected charset.
Plan plan(const std::optional<std::string>& cases_variable) {
    Plan p;
    const std::string_view v = cases_variable ? std::string_view(*cases_variable) : "";
    if (v == "miss" || v == "reedit") {
        p.mode = v == "miss" ? Plan::Mode::Miss : Plan::Mode::Reedit;
        for (const auto& c : v == "miss" ? MISS_CASES : REEDIT_CASES) {
            p.cases.push_back({c.input, c.expected});
        }
    } else if (v == "pause") {
        p.mode = Plan::Mode::Pause;
    } else if (v == "features") {
        add_typing(p, FEATURE_SENTENCES);
    } else if (v == "defaults" || v == "context") {
        const auto first = v == "context" ? PAIRS.begin() : PAIRS.begin() + CONTEXT_ROWS;
        // The end of one set is the start of the other, so no row is left out or typed in both.
        const auto last = v == "context" ? PAIRS.begin() + CONTEXT_ROWS : PAIRS.end();
        for (auto it = first; it != last; ++it)
            p.cases.push_back({it->input, it->expected});
    } else if (v == "english") {
        add_typing(p, ENGLISH_SENTENCES);
        p.english = true;
    } else if (v == "edit") {
        add_typing(p, EDIT_SENTENCES);
    } else {
        add_typing(p, DEFAULT_SENTENCES);
        add_typing(p, EDIT_SENTENCES);
        p.vni = v == "vni";
    }
    return p;
}

// Reports the live settings, not those the test was started with. The tap state is shared with
// other threads and read under its mutex; while there is none, the defaults of InForce stand.
InForce in_force(tap::Statics& statics) {
    InForce now;
    now.reedit_word = statics.REREAD_ENABLED.load();
    std::lock_guard lock(statics.tap_state_mutex);
    if (statics.TAP_STATE) {
        now.enabled = statics.TAP_STATE->settings.enabled;
        now.charset = statics.TAP_STATE->engine.config.charset;
    }
    return now;
}

std::optional<std::string> missing_setting(const std::optional<std::string>& cases_variable,
                                           const InForce& now) {
    if (!cases_variable) return std::nullopt;
    for (const auto& need : NEEDS) {
        // Passes over sets that were not asked for and settings already in force, so a line comes
        // back only for the chosen set with its need unmet.
        if (need.set != *cases_variable || need.met(now)) continue;
        std::string line;
        debug::format_into(line, "TEST cần đổi cài đặt {} ({}) để chạy bộ ca {}; chưa chạy ca nào",
                           need.setting, need.where, need.set);
        return line;
    }
    return std::nullopt;
}

// Takes a whole decimal number with at most one leading plus: "+5" gives 5, while "", "-1", "++5"
// and "12x" give nothing.
std::optional<std::uint64_t> parse_count(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The error code catches numbers too large for 64 bits, the end pointer catches anything left
    // after the digits.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Text that is no number, or one above 32 bits, falls back to 3 rounds. 0 is accepted and means
// that no case is typed.
std::uint32_t rounds(platform::Platform& platform) {
    const auto n = parse_count(platform.environment("LURVIN_TYPETEST_ROUNDS"));
    if (!n || *n > UINT32_MAX) return DEFAULT_ROUNDS;
    return static_cast<std::uint32_t>(*n);
}

std::uint64_t stall_ms(platform::Platform& platform) {
    return parse_count(platform.environment("LURVIN_TYPETEST_STALL")).value_or(0);
}

// The order sets the priority: with Vietnamese typing off the keys must come out as they are, then
// a fixed answer wins, and the engine is asked last.
std::u32string expected(const Case& c, const lurvin_core::config::Config& config, bool english) {
    if (english) return u32(c.input);
    if (c.expected) return u32(*c.expected);
    const auto keys = u32(c.input);
    Engine engine(config);
    // Without a Control tap the whole input can go to simulate, once '<' and '~' are replaced by
    // the control characters for Backspace and Escape.
    if (keys.find(U'^') == std::u32string::npos) {
        std::u32string sim = keys;
        std::replace(sim.begin(), sim.end(), U'<', char32_t{0x08});
        std::replace(sim.begin(), sim.end(), U'~', char32_t{0x1B});
        return lurvin_core::engine::simulate(engine, sim);
    }
    // simulate has no Control tap, so the keys go in one by one, with the screen kept alike.
    std::u32string screen;
    for (const char32_t ch : keys) {
        const Key key = ch == U'<'   ? Key::backspace()
                        : ch == U'^' ? Key::verbatim()
                        : ch == U'~' ? Key::escape()
                                     : Key::character(ch);
        lurvin_core::engine::apply(screen, key, engine.process(key));
    }
    return screen;
}

// Lays out presses and releases as times from the start, without posting anything. Each key uses
// two random draws, first its hold and then the gap to the next press; a character with no key
// uses none.
std::vector<KeyEvent> plan_keys(std::u32string_view text, std::uint32_t interval_ms,
                                std::uint32_t hold_ms, std::uint64_t& state) {
    std::vector<KeyEvent> events;
    std::chrono::nanoseconds t{0};
    for (const char32_t c : text) {
        const auto key = key_for(c);
        if (!key) continue;
        const auto release = t + jittered(hold_ms, next(state));
        if (key->keycode == KEY_CONTROL) {
            // The press carries the device bit that modifier_change tests for key 59, and the
            // release carries no flags. The tap thus sees Control go down alone and come up with
            // nothing held, which is what it takes for a verbatim tap.
            events.push_back({t, KEY_CONTROL, true, LEFT_CONTROL_DOWN, {}});
            events.push_back({release, KEY_CONTROL, false, 0, {}});
        } else {
            const auto flags = key->shift ? platform::flag::shift : 0;
            const std::u16string chars(1, key->text);
            events.push_back({t, key->keycode, true, flags, chars});
            events.push_back({release, key->keycode, false, flags, chars});
        }
        // Control is let go before the next key, or it would not be a tap of Control alone.
        t = (key->keycode == KEY_CONTROL ? release : t) + jittered(interval_ms, next(state));
    }
    // A key may be held past the next press: with 120 ms between keys and a 70 ms hold, the next
    // press can come at 84 ms and the release at 90.93 ms. Events are made in pairs, so they must
    // be put in order of time. The stable sort keeps a press before its own release when both fall
    // at the same moment.
    std::stable_sort(events.begin(), events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.at < b.at; });
    return events;
}

void type_keys(platform::Platform& platform, std::u32string_view text, std::uint32_t interval_ms,
               std::uint32_t hold_ms, std::uint64_t& state) {
    const auto events = plan_keys(text, interval_ms, hold_ms, state);
    const auto start = platform.now();
    for (const auto& e : events) {
        // Waits are measured from the common start, so a late event does not push back the ones
        // after it. An event already due is posted at once.
        const auto wait = start + e.at - platform.now();
        if (wait.count() > 0) platform.sleep_for(wait);
        platform.post(hardware_event(e.keycode, e.down, e.flags, e.text));
    }
}

// Press and release follow each other with no hold and no text, which suits caret keys and
// shortcuts.
void press_with(platform::Platform& platform, std::int64_t keycode, std::uint64_t flags) {
    platform.post(hardware_event(keycode, true, flags, {}));
    platform.post(hardware_event(keycode, false, flags, {}));
}

// Without a target the text comes from the window's text view, otherwise from the focused
// accessibility element. An empty result means that the field is absent or unreadable.
std::optional<std::u32string> read_value(const Context& ctx) {
    auto& p = ctx.platform;
    if (!ctx.target) {
        if (!ctx.text) return std::nullopt;
        const auto units = on_main::call(p, [&] { return p.text_view_string(*ctx.text); });
        if (!units) return std::nullopt;
        return platform::from_utf16(*units);
    }
    const auto element = focused_element(p);
    if (!element) return std::nullopt;
    return ax_value(p, *element);
}

void clear(const Context& ctx) {
    auto& p = ctx.platform;
    if (!ctx.target) {
        if (ctx.text) {
            (void)on_main::call(p, [&] {
                p.text_view_set_string(*ctx.text, u"");
                return true;
            });
        }
    } else {
        const auto element = focused_element(p);
        // The result is not relied on; the field is read back below to see whether the text has
        // really gone.
        if (element) (void)p.ax_set_attribute(*element, "AXValue", std::u16string());
        const auto left = element ? ax_value(p, *element) : std::nullopt;
        // Some fields ignore a value set from outside; select everything and delete it.
        if (!left || !left->empty()) {
            press_with(p, KEY_A, platform::flag::command);
            press_with(p, KEY_DELETE, 0);
            p.sleep_for(100ms);
        }
    }
    // A caret key ends whatever word the engine still holds.
    press_with(p, KEY_RIGHT, 0);
    p.sleep_for(200ms);
}

// No target means the program's own window, known by its process id. A target may be given as a
// bundle identifier or as the displayed name, and must match exactly.
bool front_is(platform::Platform& platform, const std::optional<std::string>& target) {
    const auto front = platform.frontmost_application();
    if (!front) return false;
    if (!target) return front->pid == platform.own_pid();
    return front->bundle_identifier == *target || front->localized_name == *target;
}

// Some applications expose their text fields only after being asked to, and without that
// read_value finds no focused element. Not every application knows these attributes, so failures
// are ignored.
void enable_app_accessibility(platform::Platform& platform) {
    const auto front = platform.frontmost_application();
    if (!front) return;
    const auto element = platform.ax_application(front->pid);
    (void)platform.ax_set_attribute(element, "AXManualAccessibility", true);
    (void)platform.ax_set_attribute(element, "AXEnhancedUserInterface", true);
    platform.sleep_for(500ms);
}

// Returns as soon as the thread is started, or could not be; the outcome of the test appears in
// the log.
bool start(platform::Platform& platform, tap::Statics& statics,
           const lurvin_core::config::Config& config, const std::optional<std::string>& target,
           platform::Target* action_target) {
    Context ctx{platform, statics, config, target, std::nullopt};
    if (!target) {
        ctx.text = platform.window_with_text_view(WINDOW_TITLE, WINDOW_WIDTH, WINDOW_HEIGHT);
        platform.activate_ignoring_other_apps();
    }
    // The thread gets its own copy of the Context, because the local one ends with this function.
    // The platform inside is a reference and must outlive the thread. The test sleeps and waits
    // for the main thread, so it could not run there itself.
    const bool started = platform.thread_spawn("", [ctx] { (void)run(ctx); });
    // The variable's presence starts the timer, whatever its value: a value that is no number
    // makes each stall last 0 ms.
    if (platform.environment("LURVIN_TYPETEST_STALL") && action_target) {
        platform.timer_schedule(STALL_PERIOD_SECONDS, action_target, "stall:", true);
    }
    return started;
}

std::optional<Summary> run(const Context& ctx) {
    return Runner(ctx).run();
}

}  // namespace lurvin_app::app::typetest
