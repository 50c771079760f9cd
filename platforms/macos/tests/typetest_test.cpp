// The typing self-test: its key timing and case lists on plain values, and whole runs against
// the simulated session in virtual time, read back from the debug log as a developer would.

#include "lurvin_app/app/typetest.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lurvin_app/app/app.hpp"
#include "lurvin_app/app/target.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_app/sim/session.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_app::app::typetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lurvin_prefs::settings::Settings;

// ---- Plain values.

TEST(TypetestTiming, XorshiftStepsAsSpecifiedShifts) {
    // The function returns the new state itself, so the two checks expect one number. A state of 0
    // would stay 0 through every shift and exclusive or, so a seed must not be 0.
    std::uint64_t state = 1;
    EXPECT_EQ(next(state), 1082269761u);  // 1 ^ 1<<13 = 8193; ^ >>7 = 8257; ^ <<17
    EXPECT_EQ(state, 1082269761u);
    std::uint64_t a = SEED, b = SEED;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(next(a), next(b));
    EXPECT_NE(a, SEED);
}

// The 38 characters, Spaces included, give one press and one release each. The nominal gap of 100
// ms may shrink to 70 ms and grow to 129.9 ms; the hold time of 50 ms has no part in the distance
// between presses.
TEST(TypetestTiming, EveryDurationIsJitteredBetweenSevenTenthsAndOnePointThree) {
    std::uint64_t state = SEED;
    const auto events = plan_keys(U"tieengs vieetj nguwowif dduowcj khoong", 100, 50, state);
    ASSERT_EQ(events.size(), 2u * 38);
    std::vector<std::chrono::nanoseconds> presses;
    for (const auto& e : events) {
        if (!e.down) continue;
        presses.push_back(e.at);
        // Looks for a release of the same key no earlier than the press, so that no key is left
        // hanging down.
        const auto up = std::find_if(events.begin(), events.end(), [&](const KeyEvent& r) {
            return !r.down && r.keycode == e.keycode && r.at >= e.at;
        });
        ASSERT_NE(up, events.end());
    }
    for (std::size_t i = 1; i < presses.size(); ++i) {
        const auto gap = presses[i] - presses[i - 1];
        EXPECT_GE(gap, 70ms) << i;
        EXPECT_LE(gap, 129900us) << i;
    }
    // Events are posted in list order, so presses and releases that overlap must already be merged
    // by time.
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                               [](const auto& a, const auto& b) { return a.at < b.at; }));

    std::uint64_t again = SEED;
    EXPECT_EQ(plan_keys(U"tieengs vieetj nguwowif dduowcj khoong", 100, 50, again), events)
        << "the same seed gives the same timings";
    // The generator has to end in the same state too, or whatever is planned next would differ
    // between two runs.
    EXPECT_EQ(again, state);
}

// The last entry of the speeds has to be the fastest; the name is checked so that reordering the
// list shows up here. Its hold time exceeds two gaps between presses, which is why three presses
// come before the first release.
TEST(TypetestTiming, FastTypingOverlapsPressesAndReleases) {
    std::uint64_t state = SEED;
    const auto& fastest = SPEEDS.back();
    ASSERT_EQ(fastest.name, "dồn phím");
    const auto events = plan_keys(U"abc", fastest.interval_ms, fastest.hold_ms, state);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_TRUE(events[0].down && events[1].down && events[2].down)
        << "all three keys are down before the first comes up";
}

TEST(TypetestTiming, KeysTheirFlagsAndTexts) {
    std::uint64_t state = 7;
    // Far apart, so that the order of the events is the order of the characters.
    const auto events = plan_keys(U"Aa<~!?,.[]1 é", 1000, 10, state);
    struct Want {
        std::int64_t code;
        std::uint64_t flags;
        std::u16string text;
    };
    // In an input string, < stands for Delete and ~ for Escape. Capitals and the marks ! and ?
    // need the Shift flag. Of the 13 characters, 11 have a row. The gap is at least 700 ms and the
    // hold at most 13 ms, so each press is followed directly by its own release.
    const std::vector<Want> want = {
        {0, 0x20000, u"A"},  {0, 0, u"a"},        {51, 0, u"\x08"}, {53, 0, u"\x1b"},
        {18, 0x20000, u"!"}, {44, 0x20000, u"?"}, {43, 0, u","},    {47, 0, u"."},
        {33, 0, u"["},       {30, 0, u"]"},       {49, 0, u" "},
    };
    ASSERT_EQ(events.size(), 2 * want.size()) << "the digit and the é are not typed";
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Press and release of one character sit side by side, so row 4 is checked against events
        // 8 and 9. Both must carry the same code, flags and text.
        for (const auto& e : {events[2 * i], events[2 * i + 1]}) {
            EXPECT_EQ(e.keycode, want[i].code) << i;
            EXPECT_EQ(e.flags, want[i].flags) << i;
            EXPECT_EQ(e.text, want[i].text) << i;
        }
        EXPECT_TRUE(events[2 * i].down && !events[2 * i + 1].down) << i;
    }
}

// With 12 ms between keys and a hold of 60 ms, Control would normally still be down when b is
// pressed, and b would arrive as a Control combination. Its release is therefore brought forward.
TEST(TypetestTiming, ControlTapIsLetGoBeforeTheNextKey) {
    std::uint64_t state = SEED;
    const auto events = plan_keys(U"a^b", 12, 60, state);
    ASSERT_EQ(events.size(), 6u);
    // The result is dereferenced without a check, so ask only for events that the plan contains;
    // the count of six above makes sure the three pairs are there.
    const auto at = [&](std::int64_t code, bool down) {
        return std::find_if(events.begin(), events.end(),
                            [&](const KeyEvent& e) { return e.keycode == code && e.down == down; })
            ->at;
    };
    EXPECT_LT(at(59, false), at(11, true));
    for (const auto& e : events) {
        if (e.keycode != 59) continue;
        EXPECT_EQ(e.flags, e.down ? 0x40001u : 0u);
        EXPECT_TRUE(e.text.empty());
    }
}

TEST(TypetestCases, EachValueOfTheVariablePicksItsList) {
    struct Row {
        std::optional<std::string> value;
        Plan::Mode mode;
        std::size_t count;
        std::string_view first;
        bool vni, english;
    };
    // "Features" with a capital gets the default list, so names are matched exactly and an unknown
    // one is no error. "vni" has the default sentences as well and differs in its flag alone.
    const std::vector<Row> rows = {
        {std::nullopt, Plan::Mode::Typing, 11, "suwar cuwar muwa chuwar dduwar nuwar", false,
         false},
        {"Features", Plan::Mode::Typing, 11, "suwar cuwar muwa chuwar dduwar nuwar", false, false},
        {"vni", Plan::Mode::Typing, 11, "suwar cuwar muwa chuwar dduwar nuwar", true, false},
        {"features", Plan::Mode::Typing, 7, "these^ vieetj ^these nhes ", false, false},
        {"defaults", Plan::Mode::Typing, 8, "isso casse corre ", false, false},
        {"english", Plan::Mode::Typing, 2, "tieengs vieetj nguwowif ", false, true},
        {"context", Plan::Mode::Typing, 18, "check this ", false, false},
        {"edit", Plan::Mode::Typing, 3, "ddau<ay nuwa<xa vieet<tj", false, false},
        {"miss", Plan::Mode::Miss, 5, "n[u]wxa", false, false},
        {"reedit", Plan::Mode::Reedit, 5, "vieet←→j", false, false},
        {"pause", Plan::Mode::Pause, 0, "", false, false},
    };
    for (const auto& r : rows) {
        const auto p = plan(r.value);
        const auto name = r.value.value_or("(unset)");
        EXPECT_EQ(p.mode, r.mode) << name;
        ASSERT_EQ(p.cases.size(), r.count) << name;
        // The pause set has no cases, and calling front on an empty list is undefined.
        if (r.count) {
            EXPECT_EQ(p.cases.front().input, r.first) << name;
        }
        EXPECT_EQ(p.vni, r.vni) << name;
        EXPECT_EQ(p.english, r.english) << name;
    }
    const auto defaults = plan("defaults").cases;
    const auto context = plan("context").cases;
    // The same pair has to be in both lists, so removing it from one of them fails here.
    const auto twice = Case{"GDD PGDD HDDND ", "GĐ PGĐ HĐND "};
    EXPECT_NE(std::find(defaults.begin(), defaults.end(), twice), defaults.end());
    EXPECT_NE(std::find(context.begin(), context.end(), twice), context.end());
    EXPECT_EQ(plan("reedit").cases.back(), (Case{"viet←j", "viejt"}));
    EXPECT_EQ(plan("miss").cases[3], (Case{"Vieetj [N]am", "Việt Nam"}));
}

TEST(TypetestCases, ExpectedTextComesFromTheTableTheInputOrAFreshEngine) {
    const lurvin_core::config::Config config;
    lurvin_core::engine::Engine engine(config);
    // A text given in the table wins over what the engine would produce.
    EXPECT_EQ(expected({"banhs test ", "bánh tét "}, config, false), U"bánh tét ");
    EXPECT_EQ(expected({"tieengs vieetj nguwowif ", std::nullopt}, config, true),
              U"tieengs vieetj nguwowif ");
    // Traced for the first word: "ddau" shows "đau", < leaves "đa", the next a makes "đâ" and y
    // completes "đây".
    EXPECT_EQ(expected({"ddau<ay nuwa<xa vieet<tj", std::nullopt}, config, false), U"đây nữa việt");
    EXPECT_EQ(expected({"vieetj~", std::nullopt}, config, false),
              lurvin_core::engine::simulate(engine, U"vieetj\x1b"));
    const auto tapped = expected({"these^ vieetj ^these nhes ", std::nullopt}, config, false);
    EXPECT_EQ(tapped.find(U'^'), std::u32string::npos) << "a Control tap types nothing";
    EXPECT_NE(tapped.find(U"việt"), std::u32string::npos);
}

TEST(TypetestCases, CountsFromTheEnvironment) {
    // One plus sign may lead and the rest must be decimal digits, so Spaces, a second sign and hex
    // all give no value. A number that does not fit in 64 bits gives none either, and does not
    // wrap round.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::uint64_t>>> rows = {
        {"5", 5},           {"+5", 5},
        {"0", 0},           {"007", 7},
        {std::nullopt, {}}, {"", {}},
        {"+", {}},          {"++5", {}},
        {"-1", {}},         {" 5", {}},
        {"5 ", {}},         {"5x", {}},
        {"0x10", {}},       {"99999999999999999999999", {}},
    };
    for (const auto& [text, want] : rows) {
        EXPECT_EQ(parse_count(text), want) << text.value_or("(unset)");
    }
    sim::Session s;
    // Without the variables there are three rounds and no stall, and unusable values fall back to
    // the same numbers.
    EXPECT_EQ(rounds(s), 3u);
    EXPECT_EQ(stall_ms(s), 0u);
    s.set_environment("LURVIN_TYPETEST_ROUNDS", "+2");
    s.set_environment("LURVIN_TYPETEST_STALL", "250");
    EXPECT_EQ(rounds(s), 2u);
    EXPECT_EQ(stall_ms(s), 250u);
    // 4294967296 is 2 to the power of 32. Cut to 32 bits it would become 0 and the run would
    // quietly test nothing, so it counts as unusable and the default applies.
    s.set_environment("LURVIN_TYPETEST_ROUNDS", "4294967296");
    s.set_environment("LURVIN_TYPETEST_STALL", "soon");
    EXPECT_EQ(rounds(s), 3u) << "past 32 bits is no number of rounds";
    EXPECT_EQ(stall_ms(s), 0u);
}

// ---- Whole runs.

constexpr std::int32_t kEditor = 300;

// The process's log, in a folder of its own, for one test.
class LogOn {
  public:
    explicit LogOn(platform::Platform& platform) {
        // mkdtemp writes the final name over the six X letters, so it needs a string it may
        // change.
        std::string pattern = (fs::temp_directory_path() / "lurvin-typetest-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        log_ = debug::Log::open(platform, dir_.string());
        debug::LOG.store(log_.get());
    }
    // The order matters: the global pointer is cleared first, then the log is closed, and only
    // then is its folder deleted. The error code form of remove_all is used because a destructor
    // must not throw.
    ~LogOn() {
        debug::LOG.store(nullptr);
        log_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool on() const { return log_ != nullptr; }
    // The messages of the self-test, without their times.
    std::vector<std::string> test_lines() const {
        std::ifstream in(dir_ / "Library" / "Logs" / "Lurvin" / "lurvin.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            // The time fills the first nine characters. The length is tested first, since compare
            // throws when its start lies beyond the end of the line.
            if (line.size() > 9 && line.compare(9, 4, "TEST") == 0) out.push_back(line.substr(9));
        }
        return out;
    }

  private:
    fs::path dir_;
    std::unique_ptr<debug::Log> log_;
};

std::size_t count_prefix(const std::vector<std::string>& lines, std::string_view prefix) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// Start asks for a target for its timer; this one ignores every action, so a stall can never
// happen in the runs that use it.
struct NoTarget final : platform::Target {
    void perform(std::string_view, const platform::Sender&) override {}
    bool should_handle_reopen(bool) override { return false; }
};

using Env = std::map<std::string, std::string>;

// A session with an editor, the pipeline configured and its tap running, and the log on.
struct SelfTest {
    // The environment is filled in before the tap and the self-test start, so both see the final
    // values. The parameter hides the member of the same name, hence the assignment through this;
    // go hands the same configuration to the test that the tap received.
    explicit SelfTest(Env environment, Settings settings = {},
                      sim::FieldOptions editor_field = {}) {
        for (const auto& [name, value] : environment)
            session.set_environment(name, value);
        sim::AppSpec editor;
        editor.pid = kEditor;
        editor.bundle_identifier = "com.example.editor";
        editor.name = "Editor";
        editor.field = editor_field;
        session.add_app(editor);
        this->settings = settings;
        tap::apply(statics, settings, {});
        tap_started = tap::start(session, statics);
    }
    ~SelfTest() { statics.STOP_WATCH = true; }

    // Starts the test and lets virtual time run until its summary (or a day has gone by).
    std::vector<std::string> go(std::optional<std::string> target = std::nullopt) {
        EXPECT_TRUE(typetest::start(session, statics, settings.config, target, &no_target));
        // A day is 1440 steps of one virtual minute. The run counts as finished when the newest
        // TEST line is the summary or the message that it could not run, so the log must be on for
        // this loop to end early.
        for (int minute = 0; minute < 24 * 60; ++minute) {
            session.run_for(60s);
            const auto lines = log.test_lines();
            if (!lines.empty() && (lines.back().starts_with("TEST XONG") ||
                                   lines.back().starts_with("TEST không chạy được"))) {
                return lines;
            }
        }
        // The lines are still returned, so the caller's own checks can run and show how far the
        // test got.
        ADD_FAILURE() << "the self-test never ended:\n" << joined(log.test_lines());
        return log.test_lines();
    }

    // The statics come first so that they outlive the session, and the log comes after the session
    // it is opened on, so it is closed while that session still exists.
    tap::Statics statics;
    sim::Session session;
    LogOn log{session};
    Settings settings;
    NoTarget no_target;
    bool tap_started = false;
};

TEST(TypetestRun, NoRoundsLogsOnlyTheStartAndAnEmptySummary) {
    SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "0"}});
    ASSERT_TRUE(r.tap_started && r.log.on());
    EXPECT_EQ(r.go(), (std::vector<std::string>{"TEST bắt đầu, gõ vào cửa sổ của Lurvin",
                                                "TEST XONG: 0 đúng, 0 sai"}));
    EXPECT_EQ(r.session.window_titles(),
              std::vector<std::string>{"Lurvin: test gõ nhanh (đừng chạm bàn phím)"});
    EXPECT_GE(r.session.activations(), 1);
}

TEST(TypetestRun, DefaultListPassesAtEverySpeedInItsOwnWindow) {
    SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "1"}});
    const auto lines = r.go();
    // 55 is 11 sentences at 5 speeds, one round each.
    EXPECT_EQ(lines.back(), "TEST XONG: 55 đúng, 0 sai") << joined(lines);
    EXPECT_EQ(count_prefix(lines, "TEST gõ ["), 55u);
    EXPECT_EQ(lines[1], "TEST gõ [chậm, lần 1] \"suwar cuwar muwa chuwar dduwar nuwar\"");
    // Each case logs a line when it is typed and another with its verdict, so the last case typed
    // stands third from the end, before its verdict and the summary.
    EXPECT_EQ(lines[lines.size() - 3], "TEST gõ [dồn phím, lần 1] \"tieeng<gs muoon<ns hoaw<f\"");
    EXPECT_EQ(r.session.field(kEditor).text(), u"") << "nothing went to the other application";
}

// The expected total comes from the speeds and the list themselves, so adding a sentence or a
// speed needs no change here. The log is printed on failure, because the summary alone does not
// say which sentence failed.
void expect_all_pass(const char* list, Settings settings = {}) {
    SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "1"}, {"LURVIN_TYPETEST_CASES", list}}, settings);
    const auto lines = r.go();
    const auto want = SPEEDS.size() * plan(std::string(list)).cases.size();
    EXPECT_EQ(lines.back(), "TEST XONG: " + std::to_string(want) + " đúng, 0 sai") << joined(lines);
}

TEST(TypetestRun, FeatureSentencesPass) {
    Settings s;
    s.config.ctrl_verbatim = true;  // so that a Control tap changes what the field holds
    expect_all_pass("features", s);
}
TEST(TypetestRun, DefaultRowsOfThePairTablePass) {
    expect_all_pass("defaults");
}
TEST(TypetestRun, ContextRowsOfThePairTablePass) {
    expect_all_pass("context");
}
TEST(TypetestRun, EditingSentencesPass) {
    expect_all_pass("edit");
}

TEST(TypetestRun, RoundsRepeatEachCase) {
    SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "+2"}, {"LURVIN_TYPETEST_CASES", "english"}}, [] {
        Settings s;
        s.enabled = false;  // English typing: the keys stand as typed
        return s;
    }());
    const auto lines = r.go();
    // Two sentences at 5 speeds in 2 rounds make 20. The second round of a sentence follows
    // directly after its first, with one verdict line in between.
    EXPECT_EQ(lines.back(), "TEST XONG: 20 đúng, 0 sai") << joined(lines);
    EXPECT_EQ(lines[1], "TEST gõ [chậm, lần 1] \"tieengs vieetj nguwowif \"");
    EXPECT_EQ(lines[3], "TEST gõ [chậm, lần 2] \"tieengs vieetj nguwowif \"");
}

// How many keys are lost depends on the timing, so the test fixes no number of failures. It asks
// for at least one and for 3 sentences at 5 speeds to give 15 verdicts in all, which the summary
// must agree with.
TEST(TypetestRun, AnApplicationThatDropsKeysFailsAndSaysWhat) {
    sim::FieldOptions laggy;
    laggy.lag = 30ms;  // loses any key that comes sooner than 30 ms after the one before
    SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "1"}, {"LURVIN_TYPETEST_CASES", "edit"}}, {}, laggy);
    const auto lines = r.go("Editor");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "TEST bắt đầu, gõ vào Editor");
    EXPECT_TRUE(r.session.manual_accessibility_set(kEditor));
    EXPECT_TRUE(r.session.window_titles().empty()) << "with a target there is no window";
    const auto failed = count_prefix(lines, "TEST SAI [");
    EXPECT_GT(failed, 0u) << joined(lines);
    EXPECT_EQ(failed + count_prefix(lines, "TEST đúng"), 15u);
    EXPECT_EQ(lines.back(), "TEST XONG: " + std::to_string(15 - failed) + " đúng, " +
                                std::to_string(failed) + " sai");
    const auto sai = std::find_if(lines.begin(), lines.end(),
                                  [](const auto& l) { return l.starts_with("TEST SAI ["); });
    // The first failure has to come from the first sentence, whose expected text this is. The line
    // names what was needed and then what came out.
    EXPECT_NE(sai->find("] cần \"đây nữa việt\", ra \""), std::string::npos) << *sai;
}

// No application called Mail exists in this session and the editor stays in front, so the run
// stops before its first key. It still writes a summary, which go waits for.
TEST(TypetestRun, AnotherApplicationInFrontStopsTheRun) {
    SelfTest r(Env{{"LURVIN_TYPETEST_CASES", "edit"}});
    const auto lines = r.go("Mail");
    EXPECT_EQ(lines, (std::vector<std::string>{"TEST bắt đầu, gõ vào Mail",
                                               "TEST DỪNG: ứng dụng khác đang ở trước",
                                               "TEST XONG: 0 đúng, 0 sai"}));
}

// This set has a label of its own in place of a speed and is not repeated for each speed, so one
// round of 5 cases gives 5 verdicts.
TEST(TypetestRun, KeysMissedByTheTapAreTakenBackFromTheScreen) {
    SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "1"}, {"LURVIN_TYPETEST_CASES", "miss"}});
    const auto lines = r.go();
    EXPECT_EQ(lines.back(), "TEST XONG: 5 đúng, 0 sai") << joined(lines);
    EXPECT_EQ(lines[1], "TEST gõ [lọt phím, lần 1] \"n[u]wxa\"");
}

TEST(TypetestRun, EarlierWordIsEditedAfterTheCaretCameBack) {
    Settings s;
    // Without this setting the set is refused with a hint, as another test below checks.
    s.reedit_word = true;
    SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "1"}, {"LURVIN_TYPETEST_CASES", "reedit"}}, s);
    const auto lines = r.go();
    EXPECT_EQ(lines.back(), "TEST XONG: 5 đúng, 0 sai") << joined(lines);
}

TEST(TypetestRun, VniListPassesWithTheVniCharset) {
    Settings s;
    s.config.charset = lurvin_core::charset::Charset::Vni;
    expect_all_pass("vni", s);
}

// Shared by the whole run and by the table of settings below, so the wording is changed in one
// place. The logged line has to match it character for character.
const std::string kNeedEnglish =
    "TEST cần đổi cài đặt enabled=false (menu \"Tiếng Anh\") để chạy bộ ca english; chưa chạy "
    "ca nào";
const std::string kNeedReedit =
    "TEST cần đổi cài đặt reedit_word=true (\"Sửa tiếp từ cũ sau khi click\" trong Cài đặt) để "
    "chạy bộ ca reedit; chưa chạy ca nào";
const std::string kNeedVni =
    "TEST cần đổi cài đặt charset=vni (menu \"Bảng mã\", \"VNI Windows\") để chạy bộ ca vni; "
    "chưa chạy ca nào";

// The default settings have typing on, re-editing off and a charset other than VNI, so all three
// sets are refused. The run logs the hint between its start line and an empty summary.
TEST(TypetestRun, ASetThatCannotPassUnderTheSettingsInForceSaysWhatToChange) {
    for (const auto& [set, need] : std::vector<std::pair<std::string, std::string>>{
             {"english", kNeedEnglish}, {"reedit", kNeedReedit}, {"vni", kNeedVni}}) {
        SelfTest r(Env{{"LURVIN_TYPETEST_CASES", set}});
        EXPECT_EQ(r.go(), (std::vector<std::string>{"TEST bắt đầu, gõ vào cửa sổ của Lurvin", need,
                                                    "TEST XONG: 0 đúng, 0 sai"}))
            << set;
        // The session's own process holds the test window, so an empty list shows that not one key
        // was sent to it.
        EXPECT_TRUE(r.session.received(r.session.own_pid()).empty()) << set << ": nothing typed";
    }
}

TEST(TypetestCases, EachSetNeedsItsSettingInForce) {
    using lurvin_core::charset::Charset;
    const InForce defaults;
    struct Case {
        std::optional<std::string> set;
        InForce now;
        std::optional<std::string> line;
    };
    // The values in braces are typing on, re-editing on and the charset, in that order. Each set
    // looks at its own setting alone: "vni" passes with re-editing off, and "defaults" asks for
    // nothing even while typing is off.
    const Case cases[] = {
        {"english", defaults, kNeedEnglish},
        {"english", {false, false, Charset::Unicode}, std::nullopt},
        {"reedit", defaults, kNeedReedit},
        {"reedit", {true, true, Charset::Unicode}, std::nullopt},
        {"vni", {true, true, Charset::Tcvn3}, kNeedVni},
        {"vni", {true, false, Charset::Vni}, std::nullopt},
        {"defaults", {false, false, Charset::Tcvn3}, std::nullopt},
        {std::nullopt, defaults, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(missing_setting(c.set, c.now), c.line) << c.set.value_or("(unset)");
    }
}

// ---- Through start-up, as `lurvin --typetest` runs it.

// A fresh HOME for the settings file and the lock.
class TempHome {
  public:
    TempHome() {
        std::string pattern = (fs::temp_directory_path() / "lurvin-home-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be good after setenv.
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", dir_.c_str(), 1);
    }
    // If HOME was not set before, it is removed again and not left as an empty string, which
    // programs would see as a value.
    ~TempHome() {
        if (old_)
            ::setenv("HOME", old_->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

  private:
    fs::path dir_;
    std::optional<std::string> old_;
};

// Any action ends the session, which is what lets the program's run loop return.
struct Quit final : platform::Target {
    explicit Quit(sim::Session& s) : session(s) {}
    void perform(std::string_view, const platform::Sender&) override { session.terminate(); }
    bool should_handle_reopen(bool) override { return false; }
    sim::Session& session;
};

TEST(TypetestProgram, StartUpRunsThePauseTestWhileTheMainThreadStalls) {
    TempHome home;
    tap::Statics statics;
    sim::Session session;
    session.set_environment("LURVIN_TYPETEST_CASES", "pause");
    session.set_environment("LURVIN_TYPETEST_STALL", "+300");
    sim::AppSpec editor;
    editor.pid = kEditor;
    editor.bundle_identifier = "com.example.editor";
    session.add_app(editor);
    // Start-up may ask a question; answering with the first button keeps it from waiting for a
    // user.
    session.set_alert_answer([](const platform::Alert&) { return platform::alert_first_button; });
    LogOn log(session);
    Quit quit(session);
    // Virtual seconds. The timer must go off after the pause test has written its summary; a
    // shorter time would cut the expected lines off.
    session.timer_schedule(20.0, &quit, "quit:", false);
    const std::vector<std::string> args{"--typetest"};

    EXPECT_EQ(app::run(session, statics, args), 0);
    // Set by hand, since no helper object does it here, and before the session is destroyed.
    statics.STOP_WATCH = true;
    EXPECT_EQ(
        log.test_lines(),
        (std::vector<std::string>{
            "TEST bắt đầu, gõ vào cửa sổ của Lurvin",
            "TEST com.apple.inputmethod.VietnameseSimpleTelex gõ \"tieengs \" ra \"tieengs \"",
            "TEST đúng: tạm ngừng khi dùng bộ gõ khác",
            "TEST đúng: gõ lại khi về nguồn nhập cũ",
            "TEST đúng: cần \"tiếng việt \", ra \"tiếng việt \"",
            "TEST XONG: 3 đúng, 0 sai",
        }));
    // The pause test switches to another input source on the way, so the one that was in use must
    // be back at the end.
    EXPECT_EQ(session.input_source_current()->id, "com.apple.keylayout.US");
}

// The timer depends on the variable being present and not on its value. An empty one still
// schedules it, although the stall it then asks for is 0 ms.
TEST(TypetestStart, StallTimerOnlyWhenAsked) {
    {
        SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "0"}});
        ASSERT_TRUE(typetest::start(r.session, r.statics, {}, std::nullopt, &r.no_target));
        EXPECT_EQ(r.session.timers_pending(), 0u);
        // Lets the run that was just started finish in virtual time before the objects it uses are
        // destroyed.
        r.session.run_for(2s);
    }
    {
        SelfTest r(Env{{"LURVIN_TYPETEST_ROUNDS", "0"}, {"LURVIN_TYPETEST_STALL", ""}});
        ASSERT_TRUE(typetest::start(r.session, r.statics, {}, std::nullopt, &r.no_target));
        EXPECT_EQ(r.session.timers_pending(), 1u) << "present, even unusable: the timer runs";
        r.session.run_for(2s);
    }
}

// The action is called directly, and the time it blocks is read from the session's virtual clock,
// so exact equality can be expected. Values that are not a count, such as "-5", block for no time
// at all.
TEST(TypetestStart, StallBlocksTheMainThreadForTheGivenTime) {
    const std::vector<std::pair<std::optional<std::string>, std::chrono::milliseconds>> rows = {
        {"+300", 300ms}, {"40", 40ms}, {"", 0ms}, {"-5", 0ms}, {std::nullopt, 0ms},
    };
    for (const auto& [value, blocked] : rows) {
        tap::Statics statics;
        sim::Session session;
        session.set_environment("LURVIN_TYPETEST_STALL", value);
        app::Target target(session, statics, {});
        const auto before = session.now();
        target.perform("stall:", {});
        EXPECT_EQ(session.now() - before, blocked) << value.value_or("(unset)");
    }
}

}  // namespace
}  // namespace lurvin_app::app::typetest
