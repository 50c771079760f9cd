// The charset page: the converter between the five forms, and what its controls change.
#include "lurvin_settings/convert.hpp"

#include <gtest/gtest.h>

#include "page_gui.hpp"

using namespace lurvin_settings;
using convert::Charset;

namespace {

constexpr Charset ALL[] = {Charset::Unicode, Charset::Composite, Charset::Tcvn3, Charset::Vni,
                           Charset::Cp1258};

}  // namespace

TEST(Converter, OldFontTextBecomesUnicode) {
    EXPECT_EQ(convert::run("Vieät Nam", Charset::Vni, Charset::Unicode), "Việt Nam");
    EXPECT_EQ(convert::run("ViÖt Nam", Charset::Tcvn3, Charset::Unicode), "Việt Nam");
    EXPECT_EQ(convert::run("", Charset::Vni, Charset::Unicode), "");
}

TEST(Converter, EveryFormTravelsThereAndBack) {
    const std::string text =
        "Tiếng Việt có dấu: ăn ở, người Đà Nẵng, quả ổi, khuỷu tay, Ừ ĐƯỢC, 100% sạch!";
    const std::string tcvn3_safe = "Tiếng Việt có dấu: ăn ở, người Đà Nẵng, quả ổi, khuỷu tay, Ư ĐƯƠC";
    for (Charset form : ALL) {
        const std::string& sample = form == Charset::Tcvn3 ? tcvn3_safe : text;
        const std::string there = convert::run(sample, Charset::Unicode, form);
        EXPECT_EQ(convert::run(there, form, Charset::Unicode), sample)
            << lurvin_core::charset::name(form);
        if (form != Charset::Unicode) {
            EXPECT_NE(there, sample) << lurvin_core::charset::name(form);
        }
        for (Charset other : ALL) {
            if (other == Charset::Tcvn3 && sample != tcvn3_safe) continue;
            EXPECT_EQ(convert::run(convert::run(there, form, other), other, Charset::Unicode), sample)
                << lurvin_core::charset::name(form) << " → " << lurvin_core::charset::name(other);
        }
    }
}

TEST(Converter, TheSameFormOnBothSidesStillFoldsMarks) {
    EXPECT_EQ(convert::run("Vie\u0323\u0302t", Charset::Unicode, Charset::Unicode), "Việt");
    EXPECT_EQ(convert::run("Việt", Charset::Unicode, Charset::Unicode), "Việt");
}

TEST(Converter, Tcvn3HasNoCapitalsWithTones) {
    const std::string legacy = convert::run("VIỆT Nam", Charset::Unicode, Charset::Tcvn3);
    EXPECT_EQ(convert::run(legacy, Charset::Tcvn3, Charset::Unicode), "VIệT Nam");
}

TEST(Converter, SwappingTwiceRestoresBothChoicesAndKeepsTheInput) {
    SettingsApp app(Page::Convert, std::nullopt, std::nullopt, PageGui::quiet_world());
    app.convert_input = "Vieät";
    app.convert_copied = true;
    convert::swap(app);
    EXPECT_EQ(app.convert_from, Charset::Unicode);
    EXPECT_EQ(app.convert_to, Charset::Vni);
    EXPECT_FALSE(app.convert_copied);
    convert::swap(app);
    EXPECT_EQ(app.convert_from, Charset::Vni);
    EXPECT_EQ(app.convert_to, Charset::Unicode);
    EXPECT_EQ(app.convert_input, "Vieät");
}

TEST_F(PageGui, CopyingTheResultAndWhatHidesTheNote) {
    body = convert::page;
    app.convert_input = "Vieät Nam";
    frame();
    const float left = 8 + 18 + 20;
    const auto copy = find(button_id("Sao chép kết quả"), left, 200, 1200);
    ASSERT_TRUE(copy);
    click(left, *copy);
    EXPECT_TRUE(app.convert_copied);
    EXPECT_STREQ(ImGui::GetClipboardText(), "Việt Nam");

    // A click on TCVN3 (ABC) among the sources: the third segment of the first five-way choice.
    ImGuiID tcvn3 = 0;
    gui.frame([&] {
        ImGui::PushID(&app.convert_from);
        tcvn3 = ImGui::GetCurrentWindow()->GetID(2);
        ImGui::PopID();
    });
    bool found = false;
    for (float x = 30; x < 600 && !found; x += 20) {
        if (const auto y = find(tcvn3, x, 100, 500, 4)) {
            click(x, *y);
            found = true;
        }
    }
    ASSERT_TRUE(found) << "no TCVN3 segment";
    EXPECT_EQ(app.convert_from, Charset::Tcvn3);
    EXPECT_FALSE(app.convert_copied) << "another choice hides the note";
    EXPECT_EQ(app.settings.config.charset, Charset::Unicode) << "the typing charset is another choice";

    app.convert_copied = true;
    const auto swap = find(button_id("Đổi chiều"), 200, 100, 600);
    ASSERT_TRUE(swap);
    click(200, *swap);
    EXPECT_EQ(app.convert_from, Charset::Unicode);
    EXPECT_EQ(app.convert_to, Charset::Tcvn3);
    EXPECT_FALSE(app.convert_copied);
}

TEST_F(PageGui, TypingIntoTheConverterKeepsCharactersBeyondTheBasicPlane) {
    body = convert::page;
    app.convert_input = "Vieät 🎉";
    frame();
    ImGuiID box = 0;
    gui.frame([&] { box = ImGui::GetID("##convert-input"); });
    const auto at = find(box, 300, 100, 1200);
    ASSERT_TRUE(at) << "no text box";
    click(300, *at + 10);
    press(ImGuiKey_End);
    type("!");
    EXPECT_EQ(app.convert_input, "Vieät 🎉!");
    EXPECT_EQ(convert::run(app.convert_input, Charset::Vni, Charset::Unicode), "Việt 🎉!");
}
