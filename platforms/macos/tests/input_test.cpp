/*
 * Checks how a replacement, a number of deletions followed by a text, is turned into posted key
 * events and what those events do to a simulated field. Some tests write the posted events as
 * compact strings, others compare the field's final text or the virtual clock. Fixture joins a
 * session holding one application with the statics that choose the mode. One test sends from a tap
 * callback on its own thread, where the marker on posted events stops the callback from answering
 * its own output.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

#include "lurvin_app/app/input.hpp"
#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::app::input {
namespace {

using namespace std::chrono_literals;
using platform::Event;
namespace et = platform::event_type;

constexpr std::int32_t kApp = 300;

// One posted event, written compactly: "51v" is a press of 51, "51^" its release, then "+S"
// when Shift is in the flags and the text in quotes when there is one.
std::string describe(const Event& e) {
    std::ostringstream out;
    out << e.keycode() << (e.type == et::key_down ? "v" : "^");
    // Shift counts as "+S" only when it is the sole flag; any other combination is printed in hex,
    // so a stray flag makes the comparison fail visibly.
    if (e.flags == platform::flag::shift) out << "+S";
    else if (e.flags != 0) out << "+0x" << std::hex << e.flags << std::dec;
    // Just the length in UTF-16 units is written, not the text, so one emoji reads as "2u".
    if (!e.text.empty()) out << '"' << e.text.size() << "u\"";
    return out.str();
}

std::string describe(const std::vector<Event>& events) {
    std::string out;
    for (const auto& e : events) out += (out.empty() ? "" : " ") + describe(e);
    return out;
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (out.empty() ? "" : " ") + piece;
    return out;
}

struct Fixture {
    explicit Fixture(bool select_delete = false, bool per_key = false, sim::FieldOptions field = {}) {
        sim::AppSpec app;
        app.pid = kApp;
        app.field = field;
        session.add_app(app);
        // The modes are read from the statics passed with each send, so they have to be set before
        // send is called.
        statics.SELECT_DELETE = select_delete;
        statics.SEND_PER_KEY = per_key;
    }
    void send(std::size_t backspaces, std::u32string_view text) {
        // The null proxy means that the call does not come from inside a tap callback;
        // PerKeyFromTheTapThread covers the other way.
        send_replace(session, statics, nullptr, backspaces, text);
    }
    sim::Session session;
    tap::Statics statics;
};

TEST(SendReplace, PostsDeletionsThenTextAsMarkedEvents) {
    struct Case {
        const char* name;
        bool select_delete;
        bool per_key;
        std::size_t backspaces;
        std::u32string text;
        std::string expected;
    };
    const std::u32string forty_five(45, U'a');
    // The emoji occupies units 19 and 20, so a cut after 20 units would separate its halves. The
    // first piece stops at 19 instead, and the second holds the pair and "b", 3 units.
    const std::u32string astral_at_cut = std::u32string(19, U'a') + U"\U0001F600b";
    // With select-delete, text typed over the selection replaces it, so key 51 is posted only when
    // there is no text. When there is nothing to delete, no selection is made either.
    const std::vector<Case> cases = {
        {"two deletions and one character", false, false, 2, U"á",
         "51v 51^ 51v 51^ 66v\"1u\" 66^\"1u\""},
        {"45 units go as 20, 20 and 5", false, false, 0, forty_five,
         "66v\"20u\" 66^\"20u\" 66v\"20u\" 66^\"20u\" 66v\"5u\" 66^\"5u\""},
        {"a cut never splits a surrogate pair", false, false, 0, astral_at_cut,
         "66v\"19u\" 66^\"19u\" 66v\"3u\" 66^\"3u\""},
        {"select-delete with text: Shift+Left, then the text", true, false, 3, U"x",
         repeat("123v+S 123^+S", 3) + " 66v\"1u\" 66^\"1u\""},
        {"select-delete without text: Shift+Left, then one Delete", true, false, 3, U"",
         repeat("123v+S 123^+S", 3) + " 51v 51^"},
        {"select-delete with nothing to delete: only the text", true, false, 0, U"ab",
         "66v\"2u\" 66^\"2u\""},
        {"per-key: one pair per character, surrogate pairs whole", false, true, 1,
         U"vi\U0001F600", "51v 51^ 66v\"1u\" 66^\"1u\" 66v\"1u\" 66^\"1u\" 66v\"2u\" 66^\"2u\""},
        {"nothing to do posts nothing", false, false, 0, U"", ""},
    };
    for (const auto& c : cases) {
        Fixture f(c.select_delete, c.per_key);
        f.send(c.backspaces, c.text);
        const auto posted = f.session.tap_posted();
        EXPECT_EQ(describe(posted), c.expected) << c.name;
        for (const auto& e : posted) {
            // A tap callback recognises its own output by this field, so a single unmarked event,
            // press or release, could be taken for the user's typing.
            EXPECT_EQ(e.integer_field(platform::field::source_user_data), tap::SYNTHETIC_MARKER)
                << c.name << ": every event carries the marker";
            EXPECT_EQ(e.source, platform::source_state::private_state) << c.name;
        }
    }
}

TEST(SendReplace, PerKeyPausesTwoMillisecondsAfterEveryPair) {
    Fixture f(false, true);
    f.send(1, U"việt");
    const auto posted = f.session.tap_posted();
    ASSERT_EQ(posted.size(), 10u);
    for (std::size_t i = 0; i < posted.size(); ++i) {
        // One deletion and four characters make five pairs. Both events of a pair share a time,
        // giving 0, 0, 2, 2 and so on up to 8, 8 ms; the pause after the fifth pair brings the
        // clock to 10.
        const auto pair = static_cast<std::int64_t>(i / 2);
        EXPECT_EQ(posted[i].timestamp_ns, std::chrono::nanoseconds(2ms).count() * pair)
            << "event " << i;
    }
    EXPECT_EQ(f.session.now(), 10ms) << "the pause follows the last pair too";
}

TEST(SendReplace, UsualModeNeverWaits) {
    Fixture f;
    // The clock is virtual and moves only when something waits, so a reading of zero shows that no
    // pause was taken.
    f.send(3, U"tiếng việt");
    EXPECT_EQ(f.session.now(), 0ms);
}

// The same replacements, applied by simulated applications.
TEST(SendReplace, GivesTheRightTextInSimulatedFields) {
    struct Case {
        const char* name;
        bool select_delete;
        bool per_key;
        sim::FieldOptions field;
        std::u16string before;
        std::size_t backspaces;
        std::u32string text;
        std::u16string after;
    };
    // Such a field keeps just the first character of each event's text: "ệt" sent as one piece
    // arrives as "ệ", while per-key mode sends two pairs and loses nothing.
    sim::FieldOptions first_only;
    first_only.first_character_only = true;
    // The lag of 1 ms is shorter than the 2 ms per-key pause, so the field has caught up before
    // the next key arrives.
    sim::FieldOptions laggy;
    laggy.lag = 1ms;
    const std::vector<Case> cases = {
        {"plain field", false, false, {}, u"xin tieng", 3, U"ếng", u"xin tiếng"},
        {"long text in chunks", false, false, {}, u"", 0,
         U"Một hai ba bốn năm sáu bảy tám chín mười \U0001F600", u"Một hai ba bốn năm sáu bảy tám chín mười \U0001F600"},
        {"surrogate pairs deleted whole", false, false, {}, u"a\U0001F600\U0001F600", 2, U"b",
         u"ab"},
        {"first-character-only field, per key", false, true, first_only, u"vie", 1, U"ệt",
         u"việt"},
        {"first-character-only field, usual mode loses text", false, false, first_only, u"vie", 1,
         U"ệt", u"việ"},
        {"lagging field, per key", false, true, laggy, u"duong", 4, U"ương", u"dương"},
        {"select-delete replaces the selection", true, false, {}, u"vie", 1, U"ệt", u"việt"},
        {"select-delete without text deletes the selection", true, false, {}, u"abcd", 2, U"",
         u"ab"},
    };
    // A fresh Fixture for each case keeps text, clock and modes from carrying over to the next.
    for (const auto& c : cases) {
        Fixture f(c.select_delete, c.per_key, c.field);
        f.session.set_field(kApp, c.before);
        f.send(c.backspaces, c.text);
        EXPECT_EQ(f.session.field(kApp).text(), c.after) << c.name;
    }
}

// On the tap thread, per-key pauses pass in virtual time while the keyboard waits for them.
TEST(SendReplace, PerKeyFromTheTapThread) {
    Fixture f(false, true);
    auto& s = f.session;
    std::mutex mu;
    std::condition_variable cv;
    platform::RunLoop* loop = nullptr;
    ASSERT_TRUE(s.thread_spawn("lurvin-tap", [&] {
        // The mask lets only key presses through, so releases never reach the callback.
        auto* tap = s.tap_create(1u << et::key_down,
                                 [&](platform::TapProxy proxy, std::uint32_t, const Event& e) {
                                     // Posted events can come back to this callback. Passing
                                     // marked ones on is what ends the chain; otherwise each
                                     // posted press would start another replacement.
                                     if (e.integer_field(platform::field::source_user_data) ==
                                         tap::SYNTHETIC_MARKER) {
                                         return platform::Verdict::pass;
                                     }
                                     send_replace(s, f.statics, proxy, 1, U"ươ");
                                     // The typed "w" is swallowed, so the field sees only the
                                     // replacement: "du" loses its "u" and gains "ươ". One
                                     // deletion and two characters are three pairs, hence 6 ms.
                                     return platform::Verdict::swallow;
                                 });
        {
            // The pointer is set under the mutex the main thread holds while testing it, so the
            // wake-up cannot fall between that test and the wait.
            std::lock_guard lock(mu);
            loop = s.run_loop_current();
            s.run_loop_add_tap(loop, tap);
        }
        s.notify(cv);
        s.run_loop_run();
    }));
    {
        std::unique_lock lock(mu);
        while (!loop) s.wait(cv, lock);
    }
    s.set_field(kApp, u"du");
    s.type(u"w");
    EXPECT_EQ(s.field(kApp).text(), u"dươ");
    EXPECT_EQ(s.now(), 6ms);
    // The thread's code refers to locals of this test, so its run loop is stopped while they still
    // exist.
    s.run_loop_stop(loop);
    s.settle();
}

TEST(SendReplace, LaggingFieldLosesKeysWithoutPerKeyPauses) {
    sim::FieldOptions laggy;
    laggy.lag = 1ms;
    Fixture f(false, false, laggy);
    f.session.set_field(kApp, u"duong");
    f.send(4, U"ương");
    // Same field and text as the per-key case that succeeds above. Only the loss is asserted, not
    // which keys go missing.
    EXPECT_NE(f.session.field(kApp).text(), u"dương");
}

}  // namespace
}  // namespace lurvin_app::app::input
