#include "lurvin_settings/updater.hpp"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "loopback_server.hpp"

using namespace lurvin_settings::updater;
using lurvin_test::LoopbackServer;
using Kind = UpdateState::Kind;

namespace {

const std::string NO_CONNECTION = "Không kết nối được tới GitHub. Kiểm tra mạng rồi thử lại.";
const std::string TOO_LONG = "Dữ liệu từ GitHub quá lớn, không đọc được.";

bool replied(const Outcome& outcome) { return std::holds_alternative<HttpReply>(outcome); }

FetchResult release_with(const std::string& version) {
    return {Release{version, "notes", "", {}}, {}};
}

// Polls the window's drain the way frames do, for at most `tries` × 10 ms.
void drain_until_settled(std::optional<Receiver>& rx, UpdateState& state, int tries = 200) {
    for (int i = 0; i < tries && state.kind == Kind::Checking; ++i) {
        drain(rx, state);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

TEST(UpdaterParse, ReleaseWithAssets) {
    const auto r = parse_release(R"({
        "tag_name": "v0.9.0", "body": "Sửa lỗi.\n", "html_url": "https://example.test/r",
        "draft": false, "prerelease": false,
        "assets": [
            {"name": "Lurvin.dmg", "browser_download_url": "https://example.test/a", "size": 1234},
            {"name": "no-url.zip", "size": 5},
            "not an object",
            {"name": "neg.zip", "browser_download_url": "https://example.test/n", "size": -1},
            {"name": "frac.zip", "browser_download_url": "https://example.test/f", "size": 1.5},
            {"name": "big.zip", "browser_download_url": "https://example.test/b",
             "size": 18446744073709551615},
            {"name": 7, "browser_download_url": "https://example.test/x"}
        ]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->version, "0.9.0");
    EXPECT_EQ(r->body, "Sửa lỗi.\n");
    EXPECT_EQ(r->html_url, "https://example.test/r");
    const std::vector<ReleaseAsset> want = {
        {"Lurvin.dmg", "https://example.test/a", 1234},
        {"neg.zip", "https://example.test/n", 0},
        {"frac.zip", "https://example.test/f", 0},
        {"big.zip", "https://example.test/b", 18446744073709551615u},
    };
    EXPECT_EQ(r->assets, want);
}

TEST(UpdaterParse, MissingOrMistypedFieldsAreEmpty) {
    struct Case {
        const char* json;
        const char* version;
    };
    const Case cases[] = {
        {R"({})", ""},
        {R"({"tag_name": 9, "body": [], "html_url": null, "assets": {}})", ""},
        {R"({"tag_name": "vV2"})", "2"},
        {R"({"tag_name": "vvv"})", ""},
        {R"({"tag_name": "0.8.0"})", "0.8.0"},
        {R"([1, 2])", ""},
        {R"("v1.0")", ""},
    };
    for (const Case& c : cases) {
        const auto r = parse_release(c.json);
        ASSERT_TRUE(r) << c.json;
        EXPECT_EQ(r->version, c.version) << c.json;
        if (std::string(c.version).empty()) {
            EXPECT_EQ(*r, (Release{})) << c.json;
        }
    }
}

TEST(UpdaterParse, VersionAndNotesAreBounded) {
    const std::string notes(NOTES_LIMIT, 'n');
    const std::string tag(TEXT_LIMIT, '9');
    nlohmann::json reply = {{"tag_name", "v" + tag}, {"body", notes}};
    auto r = parse_release(reply.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->version, tag) << "at the limit nothing is cut";
    EXPECT_EQ(r->body, notes);

    reply = {{"tag_name", "v" + tag + "99"}, {"body", notes + "ệệ"}, {"html_url", notes}};
    r = parse_release(reply.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->version, tag + "…");
    EXPECT_EQ(r->body, notes + "…");
    EXPECT_EQ(r->html_url, notes) << "never shown, kept as it came";
}

TEST(UpdaterParse, BoundedCountsCharacters) {
    EXPECT_EQ(bounded("", 0), "");
    EXPECT_EQ(bounded("abc", 3), "abc");
    EXPECT_EQ(bounded("abcd", 3), "abc…");
    EXPECT_EQ(bounded("việt nam", 4), "việt…") << "a Vietnamese letter is one character";
    EXPECT_EQ(bounded("ệ", 0), "…");
}

TEST(UpdaterParse, MalformedIsNoRelease) {
    for (const char* bad : {"", "{", "<html>Bad gateway</html>", "{\"tag_name\": \"v1\",}",
                            "{\"tag_name\": \"\xff\"}"}) {
        EXPECT_FALSE(parse_release(bad)) << bad;
    }
}

TEST(UpdaterReply, OutcomeOfEveryReply) {
    struct Case {
        Outcome reply;
        std::string error;
        Kind state;
    };
    const Case cases[] = {
        {NoReply::Transport, NO_CONNECTION, Kind::Failed},
        {NoReply::TooLong, TOO_LONG, Kind::Failed},
        {HttpReply{404, "{}"}, "Chưa có bản phát hành nào.", Kind::Failed},
        {HttpReply{500, "{}"}, "GitHub trả về lỗi 500. Thử lại sau.", Kind::Failed},
        {HttpReply{403, R"({"tag_name":"v9"})"}, "GitHub trả về lỗi 403. Thử lại sau.",
         Kind::Failed},
        {HttpReply{200, "not json"}, "Dữ liệu từ GitHub không đọc được.", Kind::Failed},
        {HttpReply{200, "[]"}, "", Kind::UpToDate},
        {HttpReply{200, R"({"tag_name":"0.8.0"})"}, "", Kind::UpToDate},
        {HttpReply{200, R"({"tag_name":"v0.9.0"})"}, "", Kind::Available},
    };
    for (const Case& c : cases) {
        FetchResult r = read_reply(c.reply);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.release.has_value(), c.error.empty());
        const UpdateState s = state_after(std::move(r));
        EXPECT_EQ(s.kind, c.state) << c.error;
        if (s.kind == Kind::Failed) {
            EXPECT_EQ(s.message, c.error);
        }
        if (s.kind == Kind::Available) {
            EXPECT_EQ(s.release.version, "0.9.0");
        }
    }
}

TEST(UpdaterHttp, FetchAsksForTheLatestReleaseAndReadsIt) {
    LoopbackServer server(LoopbackServer::reply(200, R"({"tag_name":"v1.2.3","body":"x"})"));
    const FetchResult r = fetch_latest(server.base());
    ASSERT_TRUE(r.release) << r.error;
    EXPECT_EQ(r.release->version, "1.2.3");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& req = requests[0];
    EXPECT_EQ(req.rfind("GET /repos/varnek7/lurvin/releases/latest HTTP/1.1\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nUser-Agent: lurvin/0.8.0\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nAccept: application/vnd.github+json\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos) << req;
}

TEST(UpdaterHttp, StatusAndMissingServer) {
    {
        LoopbackServer server(LoopbackServer::reply(404, R"({"message":"Not Found"})"));
        EXPECT_EQ(fetch_latest(server.base()).error, "Chưa có bản phát hành nào.");
    }
    std::uint16_t closed_port;
    {
        LoopbackServer gone(LoopbackServer::reply(200, "{}"));
        closed_port = gone.port();
    }
    EXPECT_EQ(fetch_latest("http://127.0.0.1:" + std::to_string(closed_port)).error,
              NO_CONNECTION);
}

TEST(UpdaterHttp, PlainHttpOnlyToTheLocalHostAndNoDowngradingRedirects) {
    // Refused before any connection is tried: no network is needed to see it.
    EXPECT_FALSE(replied(send({"http://example.invalid/x", false, {}, {}, std::nullopt})));
    EXPECT_FALSE(replied(send({"ftp://127.0.0.1:21/x", false, {}, {}, std::nullopt})));
    LoopbackServer target(LoopbackServer::reply(200, "{}"));
    LoopbackServer redirect(
        LoopbackServer::reply(302, "", "Location: " + target.base() + "/elsewhere\r\n"));
    EXPECT_FALSE(replied(send({redirect.base() + "/x", false, {}, {}, std::nullopt})));
    EXPECT_TRUE(target.requests().empty());
}

TEST(UpdaterHttp, ProxyEnvironmentIsIgnored) {
    LoopbackServer server(LoopbackServer::reply(200, R"({"tag_name":"v1"})"));
    ::setenv("http_proxy", "http://127.0.0.1:1", 1);
    ::setenv("ALL_PROXY", "http://127.0.0.1:1", 1);
    const FetchResult r = fetch_latest(server.base());
    ::unsetenv("http_proxy");
    ::unsetenv("ALL_PROXY");
    EXPECT_TRUE(r.release) << r.error;
}

TEST(UpdaterHttp, OverlongBodyIsTooLong) {
    LoopbackServer server(LoopbackServer::reply(200, std::string(5000, ' ') + "{}"));
    ClientSettings small;
    small.max_body = 1000;
    const Outcome cut = send({server.base(), false, {}, {}, std::nullopt}, small);
    ASSERT_FALSE(replied(cut));
    EXPECT_EQ(std::get<NoReply>(cut), NoReply::TooLong);
    EXPECT_TRUE(replied(send({server.base(), false, {}, {}, std::nullopt})));
}

TEST(UpdaterHttp, RepliesOverTheCapSaySo) {
    const std::size_t over = CLIENT.max_body + 1;
    // Declared too long, too long without a declared length, and a small reply that inflates.
    const std::string replies[] = {
        LoopbackServer::reply(200, std::string(over - 2, ' ') + "{}"),
        "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n" + std::string(over, ' '),
        LoopbackServer::reply(200, LoopbackServer::gzip_of_zeros(over),
                              "Content-Encoding: gzip\r\n"),
    };
    for (const std::string& reply : replies) {
        LoopbackServer server(reply);
        EXPECT_EQ(fetch_latest(server.base()).error, TOO_LONG) << reply.substr(0, 80);
    }
    LoopbackServer fits(LoopbackServer::reply(
        200, LoopbackServer::gzip_of_zeros(CLIENT.max_body), "Content-Encoding: gzip\r\n"));
    EXPECT_EQ(fetch_latest(fits.base()).error, "Dữ liệu từ GitHub không đọc được.")
        << "a reply at the cap is read (and is no JSON)";
}

TEST(UpdaterHttp, ATricklingServerMeetsTheDeadline) {
    // Two bytes every 20 ms never stalls, so only the deadline for the whole check ends it.
    const std::string release = R"({"tag_name":"v9.0.0","body":")" + std::string(4000, 'x') + "\"}";
    LoopbackServer trickle(LoopbackServer::reply(200, release), std::chrono::milliseconds(20));
    const auto deadline = std::chrono::milliseconds(400);
    const Fetch fetch = [&] { return fetch_latest(trickle.base(), deadline); };

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(startup_check({"--check-update"}, fetch).quit) << "the background check ends";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    std::optional<Receiver> rx;
    UpdateState state;
    start_check(rx, state, {}, fetch);
    drain_until_settled(rx, state, 500);
    EXPECT_EQ(state, UpdateState::failed(NO_CONNECTION));
}

TEST(UpdaterHttp, LoopbackAddressRule) {
    struct Case {
        const char* url;
        bool ok;
    };
    constexpr Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080/api/v1/feedback/lurvin", true},
        {"http://localhost:1?x=1", true},
        {"http://localhost:65535#f", true},
        {"http://localhost:8080/a@b", true},  // '@' in the path names no user
        {"http://127.0.0.1:", false},
        {"http://127.0.0.1", false},
        {"http://localhost/", false},
        {"http://localhost:0/", false},
        {"http://localhost:65536/", false},
        {"http://localhost:080808/", false},
        {"https://localhost:8080/", false},
        {"http://LOCALHOST:8080/", false},
        {"HTTP://localhost:8080/", false},
        {"http://localhost.evil.test:8080/", false},
        {"http://localhost:8080@evil.test/", false},
        {"http://localhost:8080.evil.test/", false},
        {"http://127.0.0.1:80:81/", false},
        {"http://127.0.0.1:8080\\@evil.test/", false},
        {"http://127.0.0.1:8080/ x", false},
        {"http://127.0.0.1:8080/\tx", false},
        {"http://user@127.0.0.1:8080/", false},
        {"http://[::1]:8080/", false},
        {"http://10.0.0.1:8080/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(loopback_http(c.url), c.ok) << c.url;
}

TEST(UpdaterCheck, CheckThreadSendsOneMessageAndRepaints) {
    std::optional<Receiver> rx;
    UpdateState state = UpdateState::failed("old");
    std::atomic<int> repaints{0};
    start_check(rx, state, [&] { ++repaints; }, [] { return release_with("0.9.0"); });
    EXPECT_EQ(state.kind, Kind::Checking);  // the old message is dropped at once
    drain_until_settled(rx, state);
    EXPECT_EQ(state, UpdateState::available(*release_with("0.9.0").release));
    for (int i = 0; i < 200 && repaints == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(repaints, 1);
    ASSERT_TRUE(rx);  // kept, and yields nothing more
    drain(rx, state);
    EXPECT_EQ(state.kind, Kind::Available);
}

TEST(UpdaterCheck, NewerCheckReplacesTheOlderOnesMessage) {
    std::optional<Receiver> rx;
    UpdateState state;
    std::promise<void> release_first;
    auto gate = release_first.get_future().share();
    std::atomic<bool> first_done{false};
    start_check(rx, state, [&] { first_done = true; }, [gate] {
        gate.wait();
        return release_with("5.0.0");
    });
    start_check(rx, state, {}, [] { return FetchResult{std::nullopt, "lỗi"}; });
    drain_until_settled(rx, state);
    release_first.set_value();
    for (int i = 0; i < 200 && !first_done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    drain(rx, state);
    EXPECT_EQ(state, UpdateState::failed("lỗi"));
}

TEST(UpdaterCheck, StartupCheckDecidesWhetherTheWindowOpens) {
    const Fetch newer = [] { return release_with("0.9.0"); };
    const Fetch same = [] { return release_with("0.8.0"); };
    const Fetch fails = [] { return FetchResult{std::nullopt, NO_CONNECTION}; };
    int calls = 0;
    const Fetch counted = [&] {
        ++calls;
        return release_with("9");
    };

    const StartupCheck none = startup_check({"--page", "update"}, counted);
    EXPECT_FALSE(none.quit);
    EXPECT_FALSE(none.release);
    EXPECT_EQ(calls, 0);

    EXPECT_TRUE(startup_check({"--check-update"}, fails).quit);
    EXPECT_TRUE(startup_check({"--check-update"}, same).quit);
    const StartupCheck found = startup_check({"--page", "about", "--check-update"}, newer);
    EXPECT_FALSE(found.quit);
    ASSERT_TRUE(found.release);
    EXPECT_EQ(found.release->version, "0.9.0");
    EXPECT_TRUE(startup_check({"--Check-Update"}, counted).release == std::nullopt);
    EXPECT_EQ(calls, 0);
}
