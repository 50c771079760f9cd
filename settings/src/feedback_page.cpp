// The feedback page: the form, the preview of what goes with it, the send button and what
// became of the last submission.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <functional>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_settings/feedback.hpp"
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/link.hpp"
#include "lurvin_settings/shell.hpp"
#include "lurvin_settings/text_box.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::feedback {

namespace {

namespace w = widgets;
using lurvin_prefs::settings::Settings;
using theme::Family;
using theme::Palette;

std::string trimmed(std::string_view text) {
    std::u32string chars = lurvin_core::text::from_utf8(text);
    auto white = [](char32_t c) { return lurvin_core::unicode::is_white_space(c); };
    const auto first = std::find_if_not(chars.begin(), chars.end(), white);
    const auto last = std::find_if_not(chars.rbegin(), chars.rend(), white).base();
    // For empty or all-white text, first is the end and last is the beginning. Returning here also
    // keeps the line below from dereferencing the end.
    if (first >= last) return {};
    return lurvin_core::text::to_utf8(std::u32string_view(&*first, static_cast<std::size_t>(last - first)));
}

// ImGui calls this after an edit, with UserData pointing to the limit. The limit counts characters
// but the buffer counts bytes, so fit translates one into the other. Whatever lies beyond is
// deleted from the end of the text, wherever the edit took place.
int refuse_beyond_limit(ImGuiInputTextCallbackData* data) {
    const auto limit = *static_cast<const std::size_t*>(data->UserData);
    const std::size_t keep = fit(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)), limit);
    if (keep < static_cast<std::size_t>(data->BufTextLen))
        data->DeleteChars(static_cast<int>(keep), data->BufTextLen - static_cast<int>(keep));
    return 0;
}

void field_label(std::string_view text) { w::title(text, 13.5f); }

void body_editor(Form& form) {
    constexpr float SIZE = 14;
    ImGui::PushFont(theme::font(Family::Proportional, SIZE));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
    // Taken before the field is drawn, because drawing it moves the cursor and the hint has to go
    // back to this spot.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Six lines of text plus the vertical padding of 8 above and below.
    const float height = ImGui::GetTextLineHeight() * 6 + 16;
    // The callback gets the address of this local, which is enough because it runs inside the
    // multiline call.
    std::size_t limit = BODY_LIMIT;
    text_box::multiline("##body", form.body, ImVec2(-FLT_MIN, height),
                        ImGuiInputTextFlags_CallbackEdit, refuse_beyond_limit, &limit);
    if (form.body.empty()) {
        // The multi-line field has no hint of its own.
        const std::string_view hint = body_hint(form.kind);
        const theme::Rgba c = theme::colour(Palette::muted);
        // The offsets 10 and 8 repeat the frame padding pushed above, so the hint starts where
        // typed text would. Change them together. The end pointer is passed because a string_view
        // need not end in a null character.
        ImGui::GetWindowDrawList()->AddText(theme::font(Family::Proportional, SIZE), SIZE,
                                            ImVec2(at.x + 10, at.y + 8),
                                            IM_COL32(c.r, c.g, c.b, c.a), hint.data(),
                                            hint.data() + hint.size());
    }
    ImGui::PopStyleVar();
    ImGui::PopFont();
}

// An empty form.app means that no application is chosen: the picker shows "Không chọn" for it, and
// attachment leaves the line out.
void app_picker(Form& form, const Settings& settings) {
    ImGui::SetNextItemWidth(std::min(w::available_width(), 320.f));
    const std::string face = form.app.empty() ? "Không chọn" : form.app;
    if (ImGui::BeginCombo("##app", face.c_str())) {
        if (ImGui::Selectable("Không chọn", form.app.empty())) form.app.clear();
        int i = 0;
        for (const std::string& name : app_choices(settings)) {
            // Two rules may carry the same name, and ImGui tells items apart by identifier, so the
            // index is made part of it.
            ImGui::PushID(i++);
            if (ImGui::Selectable(name.c_str(), name == form.app)) form.app = name;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
}

// The notice banner's look with room for two buttons: in the usual 200-wide action part they
// would cover the end of the message.
void failure_banner(std::string_view message, const std::function<void()>& actions) {
    pages::banner(message, actions, 270);
}

void sent_card(Form& form) {
    bool again = false;
    w::card([&] {
        w::title("Đã gửi góp ý", 16);
        w::space(4);
        w::muted(thanks(form.state.id));
        w::space(10);
        again = w::secondary_button("Viết góp ý khác").clicked;
    });
    // Left until the card is finished, so the form is not replaced while the card is still being
    // drawn from it.
    if (again) reset(form);
}

}  // namespace

// --- What the page decides ----------------------------------------------------------------

bool is_empty(const Form& form) { return trimmed(form.title).empty() && trimmed(form.body).empty(); }

bool is_sending(const Form& form) { return form.state.phase == State::Phase::Sending; }

std::string_view send_label(const Form& form) { return is_sending(form) ? "Đang gửi..." : "Gửi"; }

std::string_view body_hint(Kind kind) {
    return kind == Kind::Bug ? "Gõ phím gì, ra chữ gì, đáng lẽ phải ra chữ gì..."
                             : "Mong Lurvin có thêm gì, hoặc nên làm khác đi thế nào...";
}

// An id of 0 means the server gave no usable number. With 42 the sentence opens "Cảm ơn đã góp ý
// (số 42)".
std::string thanks(std::uint64_t id) {
    const std::string number = id == 0 ? "" : " (số " + std::to_string(id) + ")";
    return "Cảm ơn đã góp ý" + number +
           ". Tác giả đọc mọi góp ý; nếu có để lại email hoặc số điện thoại, tác giả sẽ liên hệ "
           "khi cần hỏi thêm.";
}

std::string failure_text(std::string_view message) { return "Chưa gửi được: " + std::string(message); }

// Lets the user send the same feedback by hand after a failure. Filled fields come first, one to a
// line, then the body and the attachment, each set off by an empty line. The install and client
// identifiers are not included.
std::string copy_text(const Form& form, const Settings& settings) {
    std::string out;
    const std::pair<std::string_view, const std::string*> fields[] = {
        {"Tiêu đề", &form.title}, {"Tên", &form.name}, {"Liên hệ", &form.contact}};
    for (const auto& [label, value] : fields) {
        const std::string text = trimmed(*value);
        if (!text.empty()) out += std::string(label) + ": " + text + "\n";
    }
    out += "\n" + trimmed(form.body) + "\n\n" + attachment(form, settings);
    return out;
}

// Tells the user what payload sends, so a member added there may call for a change in this text.
std::string privacy_note() {
    return "Gửi tới " + std::string(FEEDBACK_HOST) +
           " cùng nội dung ở trên và một mã cài đặt ngẫu nhiên (để chống gửi rác). Lurvin không "
           "gửi chữ đã gõ, bảng gõ tắt hay danh sách ứng dụng.";
}

// Keeps the order of the rules, and repeated names with it.
std::vector<std::string> app_choices(const Settings& settings) {
    std::vector<std::string> names;
    for (const auto& rule : settings.rules) names.push_back(rule.name);
    return names;
}

// Dropping the old state also drops its receiver, so a late answer cannot reach the new form. The
// client identifier and the remembered payload go too, and the next submission gets an identifier
// of its own.
void reset(Form& form) { form = Form{}; }

// Returns a length in bytes for a limit in characters, so the cut can be applied straight to a
// UTF-8 buffer.
std::size_t fit(std::string_view text, std::size_t max_chars) {
    return updater::prefix_bytes(text, max_chars);
}

// --- Drawing ------------------------------------------------------------------------------

bool input(std::string& text, std::string_view hint, std::size_t limit) {
    ImGui::PushFont(theme::font(Family::Proportional, 14));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 7));
    ImGui::SetNextItemWidth(-FLT_MIN);
    const std::string hint_text(hint);
    // The fields share the label "##input", so the address of the edited string tells them apart.
    // It has to stay the same from frame to frame, or the field would lose its focus; members of
    // the form meet that.
    ImGui::PushID(&text);
    const bool changed = text_box::line("##input", text, hint_text.c_str(),
                                        ImGuiInputTextFlags_CallbackEdit, refuse_beyond_limit,
                                        &limit);
    ImGui::PopID();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return changed;
}

void page(SettingsApp& app) {
    Form& form = app.feedback_form;
    // Comes first so that an answer that has arrived decides what this frame draws.
    poll(form);
    if (form.state.phase == State::Phase::Sent) {
        sent_card(form);
        // After a success the card takes the place of the form until the user asks to write
        // another.
        return;
    }

    w::card([&] {
        field_label("Loại");
        w::space(3);
        w::segmented(form.kind, {{Kind::Bug, label(Kind::Bug)},
                                 {Kind::Suggestion, label(Kind::Suggestion)},
                                 {Kind::Idea, label(Kind::Idea)}});
        w::space(8);
        field_label("Tiêu đề");
        w::space(3);
        input(form.title, "vd. Mất dấu khi gõ trong Excel", TITLE_LIMIT);
        w::space(8);
        field_label("Nội dung");
        w::space(3);
        body_editor(form);
        w::space(8);
        field_label("Ứng dụng đang gặp lỗi (không bắt buộc)");
        w::space(3);
        app_picker(form, app.settings);
    });

    w::section("Để tác giả liên hệ lại (không bắt buộc)");
    w::card([&] {
        field_label("Tên");
        w::space(3);
        input(form.name, "Tên hoặc biệt danh", NAME_LIMIT);
        w::space(8);
        field_label("Email hoặc số điện thoại");
        w::space(3);
        input(form.contact, "Để trống nếu không cần trả lời", CONTACT_LIMIT);
    });

    w::section("Sẽ gửi kèm");
    w::card([&] {
        ImGui::PushFont(theme::font(Family::Proportional, 13.5f));
        ImGui::Checkbox("Kèm hệ điều hành và các tuỳ chọn đang bật", &form.attach);
        ImGui::PopFont();
        w::space(6);
        w::FrameStyle box;
        box.margin_x = 14;
        box.margin_y = 10;
        box.radius = 10;
        box.fill = theme::colour(Palette::panel);
        box.stroke_width = 0;
        w::frame(box, [&] {
            // Built after the checkbox and the fields above have been drawn, so the preview
            // follows their changes in the same frame.
            w::label(attachment(form, app.settings), Family::Proportional, 12.5f,
                     theme::colour(Palette::text));
        });
        w::space(6);
        w::muted(privacy_note());
    });

    w::space(14);
    const bool empty = is_empty(form), sending = is_sending(form);
    bool send = false;
    w::row([&] {
        // Blocks a submission with neither title nor body, and a second one while the first is
        // still under way. Both values were read before the row, so the button and the test after
        // it agree.
        ImGui::BeginDisabled(empty || sending);
        send = w::primary_button(send_label(form)).clicked;
        ImGui::EndDisabled();
        if (empty) w::muted("Viết tiêu đề hoặc nội dung để gửi.");
    });
    if (send && !empty && !sending) {
        // shell::wake is handed over for the thread to call once its result is ready. The new
        // state, Sending or Failed, is drawn from the next frame on.
        start_send(form, app.settings, shell::wake);
        return;
    }

    if (form.state.phase == State::Phase::Failed) {
        w::space(10);
        // The buttons only set these flags; the work is done after the banner has been drawn.
        bool copy = false, contact = false;
        failure_banner(failure_text(form.state.message), [&] {
            contact = w::secondary_button("Trang liên hệ").clicked;
            copy = w::secondary_button("Sao chép nội dung").clicked;
        });
        if (copy) {
            ImGui::SetClipboardText(copy_text(form, app.settings).c_str());
            form.copied = true;
        }
        if (contact) link::open(app.world, std::string(CONTACT_URL));
        // Shown in the Failed phase only, and cleared by the next start_send or by a reset.
        if (form.copied) w::muted("Đã sao chép. Dán vào tin nhắn gửi tác giả ở trang liên hệ.");
    }
}

}  // namespace lurvin_settings::feedback
