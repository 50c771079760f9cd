#include "lurvin_settings/text_box.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "lurvin_core/text.hpp"
#include "lurvin_settings/theme.hpp"

namespace lurvin_settings::text_box {

namespace text = lurvin_core::text;

namespace {

bool in_slots(char32_t c) { return c >= Placeholders::FIRST && c <= Placeholders::LAST; }

// Every character from U+E000 on is led by a byte 0xEE or above; a text without one passes
// through untouched, which keeps long pasted texts cheap to show every frame.
bool may_need_slots(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char b) { return static_cast<unsigned char>(b) >= 0xEE; });
}

}  // namespace

char32_t Placeholders::to_field(char32_t c) {
    if (c <= 0xFFFF && !in_slots(c)) return c;
    if (auto it = slot_of_.find(c); it != slot_of_.end()) return it->second;
    // With every slot taken (thousands of distinct characters in one run) the character goes
    // in as it is; ImGui then shows it as U+FFFD.
    if (original_.size() > LAST - FIRST) return c;
    const char32_t slot = FIRST + static_cast<char32_t>(original_.size());
    original_.push_back(c);
    slot_of_.emplace(c, slot);
    return slot;
}

std::string Placeholders::to_field(std::string_view bytes) {
    if (!may_need_slots(bytes)) return std::string(bytes);
    std::u32string chars = text::from_utf8(bytes);
    for (char32_t& c : chars) c = to_field(c);
    return text::to_utf8(chars);
}

std::string Placeholders::from_field(std::string_view shown) const {
    if (!may_need_slots(shown)) return std::string(shown);
    std::u32string chars = text::from_utf8(shown);
    for (char32_t& c : chars)
        if (in_slots(c) && c - FIRST < original_.size()) c = original_[c - FIRST];
    return text::to_utf8(chars);
}

Placeholders& placeholders() {
    static Placeholders table;
    return table;
}

namespace {

struct Clipboard {
    const char* (*get)(void*) = nullptr;
    void (*set)(void*, const char*) = nullptr;
    void* user_data = nullptr;
    std::string pasted;  // what the last paste handed to ImGui
};
Clipboard CLIPBOARD;

// Only ImGui's own copy and paste of an active field: a button that copies a result hands
// over its text as it is.
bool field_active() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

const char* get_clipboard(void*) {
    const char* held = CLIPBOARD.get ? CLIPBOARD.get(CLIPBOARD.user_data) : nullptr;
    if (!held || !field_active()) return held;
    CLIPBOARD.pasted = placeholders().to_field(held);
    return CLIPBOARD.pasted.c_str();
}

void set_clipboard(void*, const char* copied) {
    if (!CLIPBOARD.set) return;
    if (!field_active()) return CLIPBOARD.set(CLIPBOARD.user_data, copied);
    CLIPBOARD.set(CLIPBOARD.user_data, placeholders().from_field(copied).c_str());
}

// A placeholder's number in two halves: 10 bits after a high surrogate code, 10 after a low one.
constexpr char32_t HIGH = 0xD800, LOW = 0xDC00, HALF = 0x400;

bool is_high(char32_t c) { return c >= HIGH && c < LOW; }
bool is_low(char32_t c) { return c >= LOW && c < LOW + HALF; }

struct Editing {
    std::string* shown;
    ImGuiInputTextFlags flags;  // the caller's
    ImGuiInputTextCallback callback;
    void* user_data;
    char32_t high = 0;  // the first half of a typed placeholder
};

// A typed placeholder's halves come one after the other in the same frame: the first waits, the
// second becomes the placeholder. Anything else passes as it came.
bool join_halves(Editing& editing, ImGuiInputTextCallbackData& data) {
    const char32_t c = data.EventChar;
    const char32_t high = std::exchange(editing.high, 0);
    if (is_high(c)) {
        editing.high = c;
        return false;
    }
    if (!is_low(c)) return true;
    if (!high) return false;
    data.EventChar = static_cast<ImWchar>(Placeholders::FIRST + (high - HIGH) * HALF + (c - LOW));
    return true;
}

int on_event(ImGuiInputTextCallbackData* data) {
    auto* editing = static_cast<Editing*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        editing->shown->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = editing->shown->data();
        return 0;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        if (!join_halves(*editing, *data)) return 1;
        if (!(editing->flags & ImGuiInputTextFlags_CallbackCharFilter)) return 0;
    }
    if (!editing->callback) return 0;
    data->UserData = editing->user_data;
    const int result = editing->callback(data);
    data->UserData = editing;
    return result;
}

}  // namespace

void type(char32_t c) {
    // Lone surrogates and numbers beyond Unicode are no characters; the halves are reserved.
    if ((c >= HIGH && c < LOW + HALF) || c > 0x10FFFF) return;
    ImGuiIO& io = ImGui::GetIO();
    const char32_t shown = placeholders().to_field(c);
    if (!in_slots(shown)) return io.AddInputCharacter(shown);
    const char32_t number = shown - Placeholders::FIRST;
    io.AddInputCharacter(HIGH + number / HALF);
    io.AddInputCharacter(LOW + number % HALF);
}

void install() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.GetClipboardTextFn == get_clipboard) return;
    CLIPBOARD.get = io.GetClipboardTextFn;
    CLIPBOARD.set = io.SetClipboardTextFn;
    CLIPBOARD.user_data = io.ClipboardUserData;
    io.GetClipboardTextFn = get_clipboard;
    io.SetClipboardTextFn = set_clipboard;
    io.ClipboardUserData = nullptr;
}

bool edit(const char* id, const char* hint, std::string& value, ImVec2 size,
          ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* user_data) {
    std::string shown = placeholders().to_field(value);
    const std::string before = shown;
    Editing editing{&shown, flags, callback, user_data};
    const bool result = ImGui::InputTextEx(
        id, hint, shown.data(), static_cast<int>(shown.capacity()) + 1, size,
        flags | ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackCharFilter,
        on_event, &editing);
    if (shown != before) value = placeholders().from_field(shown);
    return result;
}

bool multiline(const char* id, std::string& value, ImVec2 size, ImGuiInputTextFlags flags,
               ImGuiInputTextCallback callback, void* user_data) {
    return edit(id, nullptr, value, size, flags | ImGuiInputTextFlags_Multiline, callback,
                user_data);
}

bool draw(const char* id, std::string& value, const char* hint, int rows) {
    ImGui::PushFont(theme::font(theme::Family::Proportional, 14));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
    const float height = ImGui::GetTextLineHeight() * static_cast<float>(rows) + 16;
    const bool changed = edit(id, hint, value, ImVec2(-FLT_MIN, height),
                              ImGuiInputTextFlags_Multiline);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return changed;
}

}  // namespace lurvin_settings::text_box
