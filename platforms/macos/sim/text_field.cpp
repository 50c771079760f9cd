/*
 * Models an editable text box in memory, as UTF-16 text with an anchor and a caret, both counted
 * in code units. Equal offsets are a bare caret; otherwise the text between them is selected,
 * whichever comes first. set_text() and select() place the offsets directly, clamped to the text,
 * while apply() turns a key-down event into a caret move or an edit. Its edits go through
 * replace_selection(), which leaves a bare caret behind the new text.
 */
#include "lurvin_app/sim/text_field.hpp"

#include <algorithm>

namespace lurvin_app::sim {
namespace {

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

constexpr std::int64_t kA = 0, kReturn = 36, kTab = 48, kDelete = 51, kForwardDelete = 117,
                       kLeft = 123, kRight = 124;

}  // namespace

void TextField::set_text(std::u16string text, std::optional<std::size_t> caret) {
    text_ = std::move(text);
    caret_ = anchor_ = std::min(caret.value_or(text_.size()), text_.size());
}

void TextField::select(std::size_t anchor, std::size_t caret) {
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
}

platform::Range TextField::selection() const {
    const auto lo = std::min(anchor_, caret_);
    const auto hi = std::max(anchor_, caret_);
    return {static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi - lo)};
}

// The caret moves over whole characters: never between the two halves of a surrogate pair.
std::size_t TextField::step_left(std::size_t at) const {
    if (at == 0) return 0;
    if (at >= 2 && is_low(text_[at - 1]) && is_high(text_[at - 2])) return at - 2;
    return at - 1;
}

std::size_t TextField::step_right(std::size_t at) const {
    if (at >= text_.size()) return text_.size();
    // The length test keeps the look ahead inside the text; an unpaired high half counts as a step
    // of one.
    if (at + 1 < text_.size() && is_high(text_[at]) && is_low(text_[at + 1])) return at + 2;
    return at + 1;
}

void TextField::replace_selection(std::u16string_view with) {
    const auto lo = std::min(anchor_, caret_);
    const auto hi = std::max(anchor_, caret_);
    // With "abcd", anchor 3 and caret 1, inserting "X" replaces units 1 and 2, giving "aXd" with
    // the caret at 2. An empty argument just deletes the selection.
    text_.replace(lo, hi - lo, with);
    caret_ = anchor_ = lo + with.size();
}

void TextField::apply(const platform::Event& event) {
    if (event.type != platform::event_type::key_down) return;
    const auto code = event.keycode();
    const bool shift = (event.flags & platform::flag::shift) != 0;
    const bool command = (event.flags & platform::flag::command) != 0;
    const bool control = (event.flags & platform::flag::control) != 0;
    const bool has_selection = anchor_ != caret_;

    // Shortcuts leave here, before event.text is looked at, so a letter held with Command or
    // Control is not typed.
    if (command || control) {
        if (command && code == kA) select(0, text_.size());
        return;
    }
    switch (code) {
    case kDelete:
        // With nothing selected, the anchor steps back to select one character; at offset 0 it
        // stays on the caret and nothing is deleted.
        if (!has_selection) anchor_ = step_left(caret_);
        replace_selection({});
        return;
    case kForwardDelete:
        if (!has_selection) anchor_ = step_right(caret_);
        replace_selection({});
        return;
    case kLeft:
        if (shift) {
            caret_ = step_left(caret_);
        } else {
            // A plain arrow only collapses a selection: anchor 2 and caret 5 both become 2,
            // without a further step.
            caret_ = anchor_ = has_selection ? std::min(anchor_, caret_) : step_left(caret_);
        }
        return;
    case kRight:
        if (shift) {
            caret_ = step_right(caret_);
        } else {
            caret_ = anchor_ = has_selection ? std::max(anchor_, caret_) : step_right(caret_);
        }
        return;
    case kReturn:
    case kTab:
        if (options_.multiline) replace_selection(code == kReturn ? u"\n" : u"\t");
        return;
    default:
        break;
    }

    std::u16string_view text = event.text;
    if (text.empty()) return;
    // Control characters (Return, Tab, Escape, the arrows' 0x1C..0x1F) insert nothing here.
    if (std::any_of(text.begin(), text.end(), [](char16_t u) { return u < 0x20 || u == 0x7F; })) {
        return;
    }
    if (options_.first_character_only) {
        text = text.substr(0, text.size() >= 2 && is_high(text[0]) && is_low(text[1]) ? 2 : 1);
    }
    replace_selection(text);
}

}  // namespace lurvin_app::sim
