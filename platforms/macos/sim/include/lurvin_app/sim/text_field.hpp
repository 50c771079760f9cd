#pragma once
// The focused text field of a simulated application: a UTF-16 buffer with a caret and a
// selection that takes key presses the way a Cocoa text field does.

#include <chrono>
#include <cstddef>
#include <string>

#include "lurvin_app/platform.hpp"

namespace lurvin_app::sim {

struct FieldOptions {
    // Takes only the first character of a key event's Unicode string (some applications do,
    // which is why per-key sending exists).
    bool first_character_only = false;
    // A key press that comes sooner than this after the previous one it took is lost: the
    // application lags behind and drops keys typed faster than it can follow.
    std::chrono::nanoseconds lag{0};
    // A text view rather than a one-line field: Return starts a new line, Tab inserts a tab.
    bool multiline = false;
};

class TextField {
public:
    TextField() = default;
    explicit TextField(FieldOptions options) : options_(options) {}

    // Replaces the text; the caret goes to `caret` (clamped), or to the end.
    void set_text(std::u16string text, std::optional<std::size_t> caret = std::nullopt);
    void select(std::size_t anchor, std::size_t caret);
    const std::u16string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    platform::Range selection() const;  // location and length, in UTF-16 units
    const FieldOptions& options() const { return options_; }

    // One key press (key-up and other events do nothing): Delete (51), Forward Delete (117),
    // Left and Right (123, 124) with and without Shift, Command+A, Return and Tab in a text
    // view, and any other key whose Unicode string holds printable text, which replaces the
    // selection.
    void apply(const platform::Event& event);

private:
    std::size_t step_left(std::size_t at) const;
    std::size_t step_right(std::size_t at) const;
    void replace_selection(std::u16string_view with);

    FieldOptions options_;
    std::u16string text_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
};

}  // namespace lurvin_app::sim
