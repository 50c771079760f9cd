#include <gtest/gtest.h>

#include "imgui_fixture.hpp"
#include "page_gui.hpp"
#include <imgui_internal.h>
#include "lurvin_prefs/apps.hpp"
#include "lurvin_settings/feedback.hpp"
#include "lurvin_settings/lib.hpp"

using namespace lurvin_settings;
using namespace lurvin_settings::feedback;
using lurvin_prefs::settings::Settings;

TEST(FeedbackForm, EmptyMeansTitleAndBodyBothBlank) {
    struct Case {
        std::string title, body;
        bool empty;
    } cases[] = {
        {"", "", true},
        {"  ", "\n\t ", true},
        {"\u3000", "\u00A0", true},  // Unicode blanks count as blank too
        {"a", "", false},
        {"", "  x ", false},
    };
    for (const auto& c : cases) {
        Form form;
        form.title = c.title;
        form.body = c.body;
        EXPECT_EQ(is_empty(form), c.empty) << "[" << c.title << "] [" << c.body << "]";
    }
}

TEST(FeedbackForm, ButtonAndHintTexts) {
    Form form;
    EXPECT_EQ(send_label(form), "Gửi");
    form.state.phase = State::Phase::Sending;
    EXPECT_TRUE(is_sending(form));
    EXPECT_EQ(send_label(form), "Đang gửi...");
    form.state.phase = State::Phase::Failed;
    EXPECT_EQ(send_label(form), "Gửi");

    EXPECT_EQ(body_hint(Kind::Bug), "Gõ phím gì, ra chữ gì, đáng lẽ phải ra chữ gì...");
    EXPECT_EQ(body_hint(Kind::Suggestion), "Mong Lurvin có thêm gì, hoặc nên làm khác đi thế nào...");
    EXPECT_EQ(body_hint(Kind::Idea), body_hint(Kind::Suggestion));
}

TEST(FeedbackForm, ResultTexts) {
    EXPECT_EQ(thanks(0),
              "Cảm ơn đã góp ý. Tác giả đọc mọi góp ý; nếu có để lại email hoặc số điện thoại, "
              "tác giả sẽ liên hệ khi cần hỏi thêm.");
    EXPECT_EQ(thanks(42).substr(0, std::string("Cảm ơn đã góp ý (số 42).").size()),
              "Cảm ơn đã góp ý (số 42).");
    EXPECT_EQ(failure_text("Máy chủ trả về lỗi 500. Thử lại sau."),
              "Chưa gửi được: Máy chủ trả về lỗi 500. Thử lại sau.");
    EXPECT_EQ(privacy_note(),
              "Gửi tới api.varnek7.dev cùng nội dung ở trên và một mã cài đặt ngẫu nhiên (để chống "
              "gửi rác). Lurvin không gửi chữ đã gõ, bảng gõ tắt hay danh sách ứng dụng.");
}

TEST(FeedbackForm, ClipboardCopy) {
    Settings settings;
    Form form;
    form.body = "  chỉ có nội dung \n";
    EXPECT_EQ(copy_text(form, settings), "\nchỉ có nội dung\n\n" + attachment(form, settings))
        << "only a body: an empty line first";

    form.title = " Mất dấu ";
    form.name = "   ";
    form.contact = " a@b.c ";
    EXPECT_EQ(copy_text(form, settings),
              "Tiêu đề: Mất dấu\nLiên hệ: a@b.c\n\nchỉ có nội dung\n\n" + attachment(form, settings));
}

TEST(FeedbackForm, PickerListsRulesByNameInRuleOrder) {
    Settings settings;
    EXPECT_TRUE(app_choices(settings).empty());
    for (auto line : {"vi|com.b|Bé", "en|com.a|An"}) settings.rules.push_back(*lurvin_prefs::apps::AppRule::parse(line));
    EXPECT_EQ(app_choices(settings), (std::vector<std::string>{"Bé", "An"}));
}

TEST(FeedbackForm, ResetEmptiesEverything) {
    Form form;
    form.title = "t";
    form.body = "b";
    form.app = "A";
    form.name = "n";
    form.contact = "c";
    form.client_id = "id";
    form.last_payload = "{}";
    form.state.phase = State::Phase::Sent;
    form.state.id = 3;
    form.attach = false;
    form.copied = true;
    form.kind = Kind::Idea;
    reset(form);
    EXPECT_TRUE(form.title.empty() && form.body.empty() && form.app.empty() && form.name.empty() &&
                form.contact.empty() && form.client_id.empty() && form.last_payload.empty());
    EXPECT_EQ(form.state.phase, State::Phase::Idle);
    EXPECT_TRUE(form.attach);
    EXPECT_FALSE(form.copied);
    EXPECT_EQ(form.kind, Kind::Bug);
}

TEST(FeedbackForm, LimitsCountCharactersNotBytes) {
    EXPECT_EQ(fit("abc", 2), 2u);
    EXPECT_EQ(fit("abc", 3), 3u);
    EXPECT_EQ(fit("abc", 10), 3u);
    EXPECT_EQ(fit("abc", 0), 0u);
    EXPECT_EQ(fit("việt", 3), std::string("việ").size()) << "a Vietnamese letter is one character";
    EXPECT_EQ(fit("ệệ", 1), std::string("ệ").size());
}

namespace {

struct FeedbackPage : ::testing::Test {
    HeadlessGui gui;
    SettingsApp app{Page::Feedback, std::nullopt, std::nullopt, PageGui::quiet_world()};

    void frame() { gui.frame([&] { feedback::page(app); }); }
};

}  // namespace

TEST_F(FeedbackPage, TheResultIsTakenWhenThePageIsDrawn) {
    auto [tx, rx] = channel::make<SendResult>();
    app.feedback_form.state = State{State::Phase::Sending, std::move(rx), 0, {}};
    app.feedback_form.title = "t";
    frame();
    EXPECT_EQ(app.feedback_form.state.phase, State::Phase::Sending) << "nothing has come yet";
    tx.send(SendResult{true, 7, ""});
    frame();
    EXPECT_EQ(app.feedback_form.state.phase, State::Phase::Sent);
    EXPECT_EQ(app.feedback_form.state.id, 7u);
    frame();  // the thank-you card
    EXPECT_EQ(app.feedback_form.title, "t") << "only the reset button empties the form";
}

TEST_F(FeedbackPage, EveryStateDrawsInBothVariants) {
    app.settings.rules.push_back(*lurvin_prefs::apps::AppRule::parse("vi|com.a|An"));
    for (bool dark : {false, true}) {
        theme::use_variant(dark);
        app.feedback_form.state = State{};
        frame();
        app.feedback_form.body = "nội dung";
        app.feedback_form.copied = true;
        app.feedback_form.state = State{State::Phase::Failed, std::nullopt, 0, "Máy chủ không nhận góp ý."};
        frame();
        EXPECT_EQ(app.feedback_form.state.phase, State::Phase::Failed) << "a failure stays while editing";
        app.feedback_form.state = State{State::Phase::Sent, std::nullopt, 0, {}};
        frame();
    }
    theme::use_variant(false);
}

TEST_F(FeedbackPage, TheTitleFieldRefusesTextBeyondItsLimit) {
    frame();
    // The title field is the first control of the card that reaches the right half.
    float field = -1;
    for (float y = 0; y < 300 && field < 0; y += 2) {
        gui.pointer(700, y, false);
        frame();
        if (GImGui->HoveredId != 0) field = y + 6;
    }
    ASSERT_GT(field, 0) << "no title field found";
    gui.pointer(700, field, true);
    frame();
    gui.pointer(700, field, false);
    frame();
    for (int i = 0; i < 205; ++i) ImGui::GetIO().AddInputCharacter(U'ệ');
    frame();
    frame();
    EXPECT_EQ(app.feedback_form.title.size(), 200 * std::string("ệ").size())
        << "200 characters and no more";
}
