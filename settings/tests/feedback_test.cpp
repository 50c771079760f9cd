#include "lurvin_settings/feedback.hpp"

#include <stdlib.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "loopback_server.hpp"

using namespace lurvin_settings::feedback;
using lurvin_prefs::settings::Settings;
using lurvin_settings::updater::HttpReply;
using lurvin_settings::updater::NoReply;
using lurvin_settings::updater::Outcome;
using lurvin_test::LoopbackServer;
using Phase = State::Phase;

namespace {

const std::string NO_CONNECTION =
    "Không kết nối được tới api.varnek7.dev. Kiểm tra mạng rồi thử lại.";
const std::string VALID_ID = "abcdefABCDEF0123-_xy";
const std::string TOO_LONG = "Máy chủ trả lời quá dài, không đọc được.";

Settings all_off() {
    Settings s;
    s.install_id = VALID_ID;
    s.enabled = s.remember_per_app = s.pause_non_latin = s.fix_address_bar = s.reedit_word = false;
    auto& c = s.config;
    c.spell_check = c.auto_restore = c.restore_double_letters = c.use_dictionary = false;
    c.english_words = c.english_context = c.w_as_u = c.defer_w = c.bracket_keys = false;
    c.quick_telex = c.quick_consonants = c.esc_restore = c.auto_capitalize = false;
    c.ctrl_verbatim = c.use_macros = false;
    return s;
}

// Frames poll the form; this does the same for at most two seconds.
void wait_for_result(Form& form) {
    for (int i = 0; i < 200 && form.state.phase == Phase::Sending; ++i) {
        poll(form);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct FeedbackUrl {
    explicit FeedbackUrl(const std::string& url) { ::setenv("LURVIN_FEEDBACK_URL", url.c_str(), 1); }
    ~FeedbackUrl() { ::unsetenv("LURVIN_FEEDBACK_URL"); }
};

}  // namespace

TEST(FeedbackAttachment, LinesFollowTheOptions) {
    Form form;
    form.attach = false;
    Settings s = all_off();
    EXPECT_EQ(attachment(form, s), "Phiên bản: Lurvin 0.8.0");
    form.app = "Excel";
    EXPECT_EQ(attachment(form, s), "Phiên bản: Lurvin 0.8.0\nỨng dụng gặp lỗi: Excel");

    form.attach = true;
    form.app.clear();
    EXPECT_EQ(attachment(form, s), "Phiên bản: Lurvin 0.8.0\nHệ điều hành: " + platform() +
                                       "\nKiểu gõ: Telex, dấu kiểu cũ (hòa)\nĐang bật: không có");

    s.config.method = lurvin_core::config::Method::Vni;
    s.config.tone_style = lurvin_core::config::ToneStyle::Modern;
    s.config.charset = lurvin_core::charset::Charset::Tcvn3;
    s.reedit_word = s.enabled = s.config.use_macros = true;
    s.auto_update = s.warn_other_ime = true;  // never named
    EXPECT_EQ(attachment(form, s),
              "Phiên bản: Lurvin 0.8.0\nHệ điều hành: " + platform() +
                  "\nKiểu gõ: VNI, dấu kiểu mới (hoà), bảng mã TCVN3\n"
                  "Đang bật: đang gõ tiếng Việt, gõ tắt, sửa tiếp từ cũ");

    Settings defaults;
    defaults.config.method = lurvin_core::config::Method::SimpleTelex;
    defaults.config.charset = lurvin_core::charset::Charset::Vni;
    const std::string text = attachment(form, defaults);
    EXPECT_NE(text.find("\nKiểu gõ: Simple Telex, dấu kiểu cũ (hòa), bảng mã VNI\n"),
              std::string::npos)
        << text;
}

TEST(FeedbackAttachment, PlatformText) {
    EXPECT_EQ(platform_text(std::string("14.5\n")), "macOS 14.5 arm64");
    EXPECT_EQ(platform_text(std::string(" \n")), "macOS arm64");
    EXPECT_EQ(platform_text(std::string("\xff")), "macOS arm64");
    EXPECT_EQ(platform_text(std::nullopt), "macOS arm64");
    EXPECT_EQ(&platform(), &platform());  // computed once
}

TEST(FeedbackPayload, ByteFormInKeyOrder) {
    Form form;
    form.title = "  Mất dấu \"Excel\"\u3000";
    form.body = "\n\tGõ aa\\ ra â\u0001\n";
    form.name = "  ";
    form.contact = " a@b.c ";
    form.kind = Kind::Suggestion;
    form.attach = false;
    const Settings s = all_off();
    EXPECT_EQ(payload(form, s, "c1"),
              R"({"body":"Gõ aa\\ ra â\u0001","clientId":"c1","contact":"a@b.c",)"
              R"("kind":"suggestion","log":"Phiên bản: Lurvin 0.8.0",)"
              R"("machineId":"abcdefABCDEF0123-_xy","title":"Mất dấu \"Excel\"","version":"0.8.0"})");

    form.attach = true;
    form.name = "Lan";
    form.contact.clear();
    form.title = " ";
    const std::string text = payload(form, s, std::nullopt);
    EXPECT_EQ(text.find("clientId"), std::string::npos);
    EXPECT_EQ(text.find("contact"), std::string::npos);
    const std::string order[] = {R"({"body":"Gõ aa)", R"(,"kind":"suggestion")",
                                 R"(,"log":"Phiên bản: Lurvin 0.8.0\nHệ điều hành: )",
                                 R"(,"machineId":")", R"(,"name":"Lan")",
                                 R"(,"platform":")" + platform() + "\"",
                                 R"(,"title":"","version":"0.8.0"})"};
    std::size_t at = 0;
    for (const std::string& piece : order) {
        const std::size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " after " << at << " in " << text;
        at = found + piece.size();
    }
    EXPECT_EQ(at, text.size());
}

TEST(FeedbackIds, RandomIdsAreDistinctHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = random_id();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_TRUE(valid_install_id(id));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(FeedbackIds, InstallIdRule) {
    EXPECT_FALSE(valid_install_id(""));
    EXPECT_FALSE(valid_install_id(std::string(15, 'a')));
    EXPECT_TRUE(valid_install_id(std::string(16, 'a')));
    EXPECT_TRUE(valid_install_id(std::string(128, '_')));
    EXPECT_FALSE(valid_install_id(std::string(129, 'a')));
    EXPECT_FALSE(valid_install_id("abcdefghijklmno.p"));
    EXPECT_FALSE(valid_install_id("abcdefghijklmnoấ"));
}

TEST(FeedbackUrlOverride, OnlyPlainHttpOnThisMachineAndNothingElse) {
    const std::string builtin(FEEDBACK_URL);
    struct Case {
        std::optional<std::string_view> env;
        std::optional<std::string> url;  // none: refused, nothing is sent
    };
    const Case cases[] = {
        {std::nullopt, builtin},
        {"", builtin},
        {"http://127.0.0.1:8080/api/v1/feedback/lurvin",
         "http://127.0.0.1:8080/api/v1/feedback/lurvin"},
        {"http://localhost:3000", "http://localhost:3000"},
        {"http://127.0.0.1", std::nullopt},  // 16 bytes, no colon
        {"http://127.0.0.1:", std::nullopt},
        {"https://127.0.0.1:8443/", std::nullopt},
        {"http://LOCALHOST:3000/", std::nullopt},
        {"http://[::1]:8080/", std::nullopt},
        {"http://localhost.evil.test:3000/", std::nullopt},
        {"http://localhost:3000@evil.test/", std::nullopt},
        {"http://127.0.0.1:80@evil.example/", std::nullopt},
        {"http://127.0.0.1:80 /x", std::nullopt},
        {"http://localhost:3000/\xff", std::nullopt},
        {"https://api.example.test/api/v1/feedback/lurvin", std::nullopt},
        {builtin, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(endpoint(c.env), c.url) << (c.env ? *c.env : "(unset)");
    EXPECT_EQ(builtin, "https://" + std::string(FEEDBACK_HOST) + "/api/v1/feedback/lurvin");
}

TEST(FeedbackUrlOverride, ARefusedOverrideFailsAtOnceAndSendsNothing) {
    LoopbackServer server(LoopbackServer::reply(200, R"({"ok":true,"id":1})"));
    const std::string port = std::to_string(server.port());
    // Each of these would reach the test server if it were used as written.
    const std::string refused_urls[] = {"HTTP://127.0.0.1:" + port + "/",
                                        "http://u@127.0.0.1:" + port + "/",
                                        "http://127.0.0.1:" + port + "/ x", "http://[::1]:8080/"};
    for (const std::string& refused : refused_urls) {
        const FeedbackUrl url(refused);
        Form form;
        form.title = "Tiêu đề";
        Settings settings = all_off();
        bool repainted = false;
        start_send(form, settings, [&] { repainted = true; });
        EXPECT_EQ(form.state.phase, Phase::Failed) << refused;
        EXPECT_NE(form.state.message.find("LURVIN_FEEDBACK_URL"), std::string::npos)
            << form.state.message;
        EXPECT_FALSE(form.state.rx) << "no sender was started";
        EXPECT_FALSE(repainted);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.requests().empty());
}

TEST(FeedbackReply, EveryReplyMapsToOneResult) {
    struct Case {
        Outcome reply;
        SendResult result;
    };
    const std::string huge(7u << 20, 'x');
    const std::string cut = std::string(lurvin_settings::updater::TEXT_LIMIT, 'x') + "…";
    const Case cases[] = {
        {NoReply::Transport, {false, 0, NO_CONNECTION}},
        {NoReply::TooLong, {false, 0, TOO_LONG}},
        {HttpReply{500, R"({"message":")" + huge + "\"}"}, {false, 0, cut}},
        {HttpReply{200, R"({"ok":false,"message":")" + huge + "\"}"}, {false, 0, cut}},
        {HttpReply{200, R"({"ok":true,"id":42})"}, {true, 42, ""}},
        {HttpReply{201, R"({"ok":true})"}, {true, 0, ""}},
        {HttpReply{200, R"({"ok":true,"id":-3})"}, {true, 0, ""}},
        {HttpReply{200, R"({"ok":true,"id":4.5})"}, {true, 0, ""}},
        {HttpReply{200, R"({"ok":true,"id":18446744073709551615})"},
         {true, 18446744073709551615u, ""}},
        {HttpReply{200, R"({"ok":"true"})"}, {false, 0, "Máy chủ không nhận góp ý."}},
        {HttpReply{200, R"({"ok":false,"message":""})"}, {false, 0, ""}},
        {HttpReply{200, R"({"ok":false,"message":"Gửi nhiều quá."})"},
         {false, 0, "Gửi nhiều quá."}},
        {HttpReply{200, R"([true])"}, {false, 0, "Máy chủ không nhận góp ý."}},
        {HttpReply{200, "<html>ok</html>"}, {false, 0, "Máy chủ trả lời không đọc được."}},
        {HttpReply{500, "<html>Internal</html>"},
         {false, 0, "Máy chủ trả về lỗi 500. Thử lại sau."}},
        {HttpReply{429, R"({"message":"Chậm lại."})"}, {false, 0, "Chậm lại."}},
        {HttpReply{400, R"({"ok":true,"id":1})"},
         {false, 0, "Máy chủ trả về lỗi 400. Thử lại sau."}},
        {HttpReply{503, R"({"message":5})"}, {false, 0, "Máy chủ trả về lỗi 503. Thử lại sau."}},
    };
    for (const Case& c : cases) {
        const auto* reply = std::get_if<HttpReply>(&c.reply);
        EXPECT_EQ(result_of(c.reply), c.result)
            << (reply ? std::to_string(reply->status) + " " + reply->body.substr(0, 80) : "none");
    }
}

TEST(FeedbackPost, AgainstALocalServer) {
    {
        LoopbackServer server(LoopbackServer::reply(200, R"({"ok":true,"id":7})"));
        EXPECT_EQ(post(server.base() + "/api", "{}"), (SendResult{true, 7, ""}));
    }
    {
        LoopbackServer server(LoopbackServer::reply(429, R"({"message":"Chậm lại."})"));
        EXPECT_EQ(post(server.base(), "{}").message, "Chậm lại.");
    }
    {
        LoopbackServer server(LoopbackServer::reply(502, "Bad gateway"));
        EXPECT_EQ(post(server.base(), "{}").message, "Máy chủ trả về lỗi 502. Thử lại sau.");
    }
    {
        LoopbackServer server(LoopbackServer::reply(200, "Bad gateway"));
        EXPECT_EQ(post(server.base(), "{}").message, "Máy chủ trả lời không đọc được.");
    }
    {
        LoopbackServer server(LoopbackServer::reply(
            400, LoopbackServer::gzip_of_zeros(9u << 20), "Content-Encoding: gzip\r\n"));
        EXPECT_EQ(post(server.base(), "{}").message, TOO_LONG) << "a compression bomb";
    }
}

TEST(FeedbackPost, DeadlineEndsASilentServer) {
    LoopbackServer silent("");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(post(silent.base(), "{}", std::chrono::milliseconds(300)),
              (SendResult{false, 0, NO_CONNECTION}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(FeedbackSend, SubmitsThePayloadAndRepairsTheInstallId) {
    LoopbackServer server(LoopbackServer::reply(200, R"({"ok":true,"id":42})"));
    const FeedbackUrl url(server.base() + "/api/v1/feedback/lurvin");
    Form form;
    form.title = "Tiêu đề";
    form.copied = true;
    Settings settings;
    settings.install_id = "short.id";
    std::atomic<int> repaints{0};

    start_send(form, settings, [&] { ++repaints; });
    EXPECT_EQ(form.state.phase, Phase::Sending);
    EXPECT_FALSE(form.copied);
    EXPECT_EQ(settings.install_id.size(), 32u);
    EXPECT_TRUE(valid_install_id(settings.install_id));
    EXPECT_EQ(form.last_payload, payload(form, settings, std::nullopt));
    wait_for_result(form);
    EXPECT_EQ(form.state.phase, Phase::Sent);
    EXPECT_EQ(form.state.id, 42u);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& req = requests[0];
    EXPECT_EQ(req.rfind("POST /api/v1/feedback/lurvin HTTP/1.1\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nUser-Agent: lurvin/0.8.0\r\n"), std::string::npos) << req;
    const std::string body = req.substr(req.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, payload(form, settings, form.client_id));
    EXPECT_NE(body.find("\"machineId\":\"" + settings.install_id + "\""), std::string::npos);
    for (int i = 0; i < 200 && repaints == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(repaints, 1);
}

TEST(FeedbackSend, RetryKeepsTheClientIdUntilSomethingSentChanges) {
    LoopbackServer server(LoopbackServer::reply(500, "oops"));
    const FeedbackUrl url(server.base());
    Form form;
    form.body = "Nội dung";
    Settings settings;
    const std::string valid(128, 'x');
    settings.install_id = valid;

    start_send(form, settings, {});
    wait_for_result(form);
    ASSERT_EQ(form.state.phase, Phase::Failed);
    EXPECT_EQ(form.state.message, "Máy chủ trả về lỗi 500. Thử lại sau.");
    EXPECT_EQ(settings.install_id, valid);
    const std::string first = form.client_id;
    EXPECT_EQ(first.size(), 32u);

    start_send(form, settings, {});
    wait_for_result(form);
    EXPECT_EQ(form.client_id, first);

    settings.config.quick_telex = !settings.config.quick_telex;  // named in the attachment
    start_send(form, settings, {});
    wait_for_result(form);
    const std::string second = form.client_id;
    EXPECT_NE(second, first);

    form.title = "Thêm tiêu đề";
    start_send(form, settings, {});
    wait_for_result(form);
    EXPECT_NE(form.client_id, second);
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST(FeedbackSend, AResetFormDropsALateResult) {
    LoopbackServer server(LoopbackServer::reply(200, R"({"ok":true})"));
    const FeedbackUrl url(server.base());
    Form form;
    form.title = "x";
    Settings settings;
    std::atomic<bool> done{false};
    start_send(form, settings, [&] { done = true; });
    form = Form{};
    for (int i = 0; i < 200 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(done);
    poll(form);
    EXPECT_EQ(form.state.phase, Phase::Idle);
}
