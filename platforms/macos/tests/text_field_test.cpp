/*
 * Checks how the simulated text field changes its text, caret and selection when key events are
 * applied to it. Each test puts the field into a known state with set_text, applies events one
 * after another and compares the result. Positions count UTF-16 units, so an emoji takes two of
 * them. The other pipeline tests judge what the user would see by such fields, so a wrong answer
 * here would mislead them as well.
 */
#include <gtest/gtest.h>

#include "lurvin_app/sim/text_field.hpp"

namespace lurvin_app::sim {
namespace {

using platform::Event;
constexpr std::uint64_t kShift = platform::flag::shift;
constexpr std::uint64_t kCommand = platform::flag::command;

// Makes a key-down; a test that needs a release changes the type afterwards. The text stays empty
// for keys such as the arrows, which act by their code.
Event key(std::int64_t code, std::uint64_t flags = 0, std::u16string text = {}) {
    Event e = Event::keyboard(platform::source_state::hid, code, true);
    e.flags = flags;
    e.text = std::move(text);
    return e;
}
// The code is a mere carrier, one that no case here uses for an action, so only the text matters.
Event text_event(std::u16string text) { return key(66, 0, std::move(text)); }

struct FieldCase {
    const char* name;
    std::u16string start;
    std::size_t caret;
    std::vector<Event> keys;
    std::u16string expected;
    std::size_t expected_caret;
};

// The emoji rows start with the caret at 4 for "ab" plus one emoji, because the pair fills offsets
// 2 and 3. Deleting or stepping over half of it would leave a broken character.
TEST(TextField, TakesKeysLikeACocoaField) {
    const std::vector<FieldCase> cases = {
        {"delete removes a whole surrogate pair", u"ab\U0001F600", 4, {key(51)}, u"ab", 2},
        {"delete at the start does nothing", u"ab", 0, {key(51)}, u"ab", 0},
        {"text replaces the selection made with shift+left", u"abc", 3,
         {key(123, kShift), text_event(u"X")}, u"abX", 3},
        {"delete removes the selection only", u"abcd", 4,
         {key(123, kShift), key(123, kShift), key(51)}, u"ab", 2},
        {"shift+left selects a surrogate pair whole", u"a\U0001F600", 3,
         {key(123, kShift), text_event(u"b")}, u"ab", 2},
        {"command+a then text replaces everything", u"hello", 2,
         {key(0, kCommand), text_event(u"x")}, u"x", 1},
        {"left moves the caret", u"abc", 3, {key(123), key(123), text_event(u"X")}, u"aXbc", 2},
        {"left collapses a selection to its start", u"abc", 3,
         {key(0, kCommand), key(123), text_event(u"X")}, u"Xabc", 1},
        {"right steps over a surrogate pair", u"\U0001F600b", 0, {key(124), key(51)}, u"b", 0},
        {"right collapses a selection to its end", u"abc", 0,
         {key(124, kShift), key(124), text_event(u"X")}, u"aXbc", 2},
        {"a multi-character event goes in whole", u"", 0, {text_event(u"việt")}, u"việt", 4},
        {"control characters insert nothing", u"a", 1, {key(36, 0, u"\r"), key(53, 0, u"\x1b")},
         u"a", 1},
        {"other command keys insert nothing", u"a", 1, {key(9, kCommand, u"v")}, u"a", 1},
    };
    for (const auto& c : cases) {
        // A new field for each row, so no selection is carried over from the row before.
        TextField field;
        field.set_text(c.start, c.caret);
        for (const auto& e : c.keys) field.apply(e);
        EXPECT_EQ(field.text(), c.expected) << c.name;
        EXPECT_EQ(field.caret(), c.expected_caret) << c.name;
    }
}

// As a key-down the same code would remove the b, so handling both halves of a keystroke would
// delete twice.
TEST(TextField, KeyUpsChangeNothing) {
    TextField field;
    field.set_text(u"ab");
    auto up = key(51);
    up.type = platform::event_type::key_up;
    field.apply(up);
    EXPECT_EQ(field.text(), u"ab");
}

// "First character" means a whole code point: the second event keeps both units of the emoji and
// drops the x.
TEST(TextField, FirstCharacterOnlyApplicationsDropTheRest) {
    FieldOptions options;
    options.first_character_only = true;
    TextField field(options);
    field.set_text(u"a");
    field.apply(text_event(u"bcd"));
    field.apply(text_event(u"\U0001F600x"));
    EXPECT_EQ(field.text(), u"ab\U0001F600");
}

// The caret starts at 1 and moves by one for Return and one for Tab, which gives 3.
TEST(TextField, ATextViewTakesReturnAndTab) {
    FieldOptions options;
    options.multiline = true;
    TextField field(options);
    field.set_text(u"ab", 1);
    field.apply(key(36, 0, u"\r"));
    field.apply(key(48, 0, u"\t"));
    field.apply(key(53, 0, u"\x1b"));
    EXPECT_EQ(field.text(), u"a\n\tb") << "Return is a line break, Tab a tab, Escape nothing";
    EXPECT_EQ(field.caret(), 3u);
}

// Two steps from offset 1 select "bc", reported as a start and a length and not as two ends.
TEST(TextField, SelectionReportsLocationAndLength) {
    TextField field;
    field.set_text(u"abcd", 1);
    field.apply(key(124, kShift));
    field.apply(key(124, kShift));
    EXPECT_EQ(field.selection(), (platform::Range{1, 2}));
}

}  // namespace
}  // namespace lurvin_app::sim
