#pragma once
// Every text field of the settings window goes through here. Dear ImGui is built with 16-bit
// characters on this system: a character beyond U+FFFF (an emoji, a rare ideograph) would come
// back from an edited field as U+FFFD. Fields therefore see such characters as placeholders
// from the Private Use Area and hand back the original text; typing and the clipboard of a
// field use the same placeholders.
#include <imgui.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lurvin_settings::text_box {

// A one-to-one table between characters ImGui cannot hold and placeholders it can. Private
// Use characters that stand in the text themselves take a placeholder too, so that a
// placeholder in a field always means its original.
class Placeholders {
public:
    static constexpr char32_t FIRST = 0xE000, LAST = 0xF8FF;

    // The text as a field shows it, and back.
    std::string to_field(std::string_view text);
    std::string from_field(std::string_view shown) const;
    // One character (typed or pasted) as a field takes it.
    char32_t to_field(char32_t c);

private:
    std::unordered_map<char32_t, char32_t> slot_of_;
    std::vector<char32_t> original_;  // of each slot from FIRST on
};

// The table every field of the window shares (GUI thread only).
Placeholders& placeholders();

// A character typed on the keyboard, into ImGui's input queue for the active field. ImGui drops
// Private Use characters that come from the keyboard, so a placeholder travels as a pair of
// surrogate codes, which no key gives, and the field puts it back together.
void type(char32_t c);

// The clipboard through the placeholders while a field is being edited: a copy from a field
// hands back the original characters, a paste into one gets placeholders. Once, after the
// platform backend has set up ImGui's clipboard.
void install();

// A text field bound to `text` (ImGui's InputTextEx with these arguments); what ImGui's call
// returns. `callback` gets every event but the resize, with its own `user_data`.
bool edit(const char* id, const char* hint, std::string& text, ImVec2 size,
          ImGuiInputTextFlags flags = 0, ImGuiInputTextCallback callback = nullptr,
          void* user_data = nullptr);
// A one-line field as wide as the next item's width.
inline bool line(const char* id, std::string& text, const char* hint,
                 ImGuiInputTextFlags flags = 0, ImGuiInputTextCallback callback = nullptr,
                 void* user_data = nullptr) {
    return edit(id, hint, text, ImVec2(0, 0), flags, callback, user_data);
}
// A multi-line field of this size.
bool multiline(const char* id, std::string& text, ImVec2 size, ImGuiInputTextFlags flags = 0,
               ImGuiInputTextCallback callback = nullptr, void* user_data = nullptr);
// A multi-line box with a hint while it is empty: `rows` visible lines, the full width,
// size 14, inner margins 10 and 8. True when the text changed in this frame.
bool draw(const char* id, std::string& text, const char* hint, int rows);

}  // namespace lurvin_settings::text_box
