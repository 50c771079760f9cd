#include "lurvin_settings/widgets.hpp"

#include <gtest/gtest.h>

#include "imgui_fixture.hpp"

using namespace lurvin_settings;
namespace w = lurvin_settings::widgets;

TEST(WidgetTexts, SectionHeadingsKeepTheirMarks) {
    EXPECT_EQ(w::upper("Gõ thử"), "GÕ THỬ");
    EXPECT_EQ(w::upper("Thiết lập nhanh"), "THIẾT LẬP NHANH");
    EXPECT_EQ(w::upper("đường"), "ĐƯỜNG");
}

TEST(WidgetTexts, ExampleKeysSplitAtEverySpace) {
    EXPECT_EQ(w::split_keys("aa"), (std::vector<std::string_view>{"aa"}));
    EXPECT_EQ(w::split_keys("with web wf w "),
              (std::vector<std::string_view>{"with", "web", "wf", "w", ""}));
    EXPECT_EQ(w::split_keys("a  b"), (std::vector<std::string_view>{"a", "", "b"}));
    EXPECT_EQ(w::split_keys(""), (std::vector<std::string_view>{""}));
}

struct Widgets : ::testing::Test {
    HeadlessGui gui;

    // Presses and releases the primary button over the centre of `r`, drawing `body` in
    // each of the three frames; gives what `body` reported in the frame of the release.
    template <class F>
    auto click(const w::Response& r, F body) {
        const float x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        decltype(body()) last{};
        gui.pointer(x, y, false);
        gui.frame([&] { last = body(); });
        gui.pointer(x, y, true);
        gui.frame([&] { last = body(); });
        gui.pointer(x, y, false);
        gui.frame([&] { last = body(); });
        return last;
    }
};

TEST_F(Widgets, ToggleFlipsTheFlagInTheFrameOfTheClick) {
    bool on = false;
    w::Response where;
    gui.frame([&] { where = w::toggle(on); });
    EXPECT_FLOAT_EQ(where.x1 - where.x0, 40);
    EXPECT_FLOAT_EQ(where.y1 - where.y0, 22);
    bool seen_after_call = false;
    w::Response r = click(where, [&] {
        auto res = w::toggle(on);
        seen_after_call = on;
        return res;
    });
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(seen_after_call) << "the flag must be inverted when the call returns";
    gui.frame([&] { r = w::toggle(on); });
    EXPECT_FALSE(r.changed);
    EXPECT_TRUE(on);
    gui.frame([&] { where = w::toggle(on, 1.3f); });
    EXPECT_FLOAT_EQ(where.x1 - where.x0, 52);
}

TEST_F(Widgets, OptionCardReportsOnlyAClickOnAnUnselectedCard) {
    w::Response where;
    auto draw = [&](bool selected) {
        const float y = ImGui::GetCursorScreenPos().y;
        bool clicked = w::option_card(selected, "Telex", "Gõ dấu bằng chữ.", "tieengs → tiếng");
        where = {false, false, false, 0, y, 300, ImGui::GetItemRectMax().y};
        return clicked;
    };
    gui.frame([&] { draw(false); });
    EXPECT_GT(where.y1 - where.y0, 60);
    EXPECT_TRUE(click(where, [&] { return draw(false); }));
    gui.frame([&] { EXPECT_FALSE(draw(false)); });
    EXPECT_FALSE(click(where, [&] { return draw(true); }));
}

TEST_F(Widgets, SegmentedStoresTheClickedValue) {
    enum class Pick { A, B, C };
    Pick pick = Pick::A;
    auto draw = [&] {
        return w::segmented(pick, {{Pick::A, "Telex"}, {Pick::B, "Simple Telex"}, {Pick::C, "VNI"}});
    };
    float top = 0, next = 0;
    ImVec2 min, max;
    gui.frame([&] {
        top = ImGui::GetCursorScreenPos().y;
        draw();
        next = ImGui::GetCursorScreenPos().y;
        // The last item is the last segment: 24 high, 4 below the track's top.
        min = ImGui::GetItemRectMin();
        max = ImGui::GetItemRectMax();
    });
    EXPECT_FLOAT_EQ(next - top, 32 + ImGui::GetStyle().ItemSpacing.y);
    EXPECT_FLOAT_EQ(min.y - top, 4);
    EXPECT_FLOAT_EQ(max.y - min.y, 24);
    w::Response last_segment{false, false, false, min.x, min.y, max.x, max.y};
    EXPECT_TRUE(click(last_segment, draw));
    EXPECT_EQ(pick, Pick::C);
    EXPECT_FALSE(click(last_segment, draw)) << "clicking the current value changes nothing";
}

TEST_F(Widgets, SplitRowLeavesTheLeftPartAtLeast160) {
    float left_width = 0, wide_left = 0;
    float right_x1 = 0;
    bool flag = false;
    gui.frame([&] {
        w::limit_width(300, [&] {
            w::split_row(220, [&] { left_width = w::available_width(); }, [] {});
        });
        w::limit_width(600, [&] {
            w::split_row(
                220, [&] { wide_left = w::available_width(); },
                [&] { right_x1 = w::toggle(flag).x1; });
        });
    });
    EXPECT_FLOAT_EQ(left_width, 160);
    EXPECT_FLOAT_EQ(wide_left, 380);
    EXPECT_FLOAT_EQ(right_x1, 600) << "the right part's first item stands at the right edge";
}

TEST_F(Widgets, KeycapAndExampleGeometry) {
    w::Response a, b;
    gui.frame([&] {
        w::row([&] {
            a = w::keycap("aa");
            w::space(-4);
            b = w::keycap("");
        });
    });
    const ImVec2 text = theme::font(theme::Family::Monospace, 12.5f)
                            ->CalcTextSizeA(12.5f, FLT_MAX, 0, "aa");
    EXPECT_FLOAT_EQ(a.x1 - a.x0, text.x + 12);
    EXPECT_FLOAT_EQ(a.y1 - a.y0, text.y + 6);
    EXPECT_FLOAT_EQ(b.x0 - a.x1, 6) << "caps stand 6 apart";
    EXPECT_FLOAT_EQ(b.x1 - b.x0, 12) << "an empty piece is an empty cap";
}

TEST_F(Widgets, WrappingRowFlowsLongTextOverLines) {
    const std::string_view text = "chọn trong menu của biểu tượng V/E trên thanh menu.";
    float narrow_height = 0, wide_height = 0;
    gui.frame([&] {
        auto measure = [&](float width) {
            float top = 0, bottom = 0;
            w::limit_width(width, [&] {
                top = ImGui::GetCursorScreenPos().y;
                w::row([&] { w::muted(text); }, 6, true);
                bottom = ImGui::GetCursorScreenPos().y;
            });
            return bottom - top;
        };
        wide_height = measure(800);
        narrow_height = measure(120);
    });
    EXPECT_GT(narrow_height, wide_height + 20) << "the text should take several lines";
}

TEST_F(Widgets, AStatusLineWrapsWithinItsWidth) {
    const char* message =
        "Không đọc được tệp go-tat.txt (Invalid or incomplete multibyte or wide character). Tệp "
        "phải lưu dạng UTF-8 (Notepad: Save As, Encoding: UTF-8).";
    // The height a status line takes, from the cursor, and the width of its text.
    auto measure = [&](const char* text, float width) {
        ImVec2 size;
        gui.frame([&] {
            w::limit_width(width, [&] {
                const float top = ImGui::GetCursorScreenPos().y;
                w::status_dot(w::Palette::warning, text);
                size = ImVec2(ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x,
                              ImGui::GetCursorScreenPos().y - top - ImGui::GetStyle().ItemSpacing.y);
                EXPECT_NEAR(size.y, w::status_height(text, width), 1) << text;
            });
        });
        return size;
    };
    const ImVec2 wrapped = measure(message, 300);
    EXPECT_LE(wrapped.x, 300) << "the message runs past its width";
    EXPECT_GT(wrapped.y, 28 * 2) << "the message does not wrap";
    EXPECT_NEAR(measure("Đã lưu", 300).y, 28, 1) << "a short line keeps the interaction height";
}
