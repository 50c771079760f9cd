/*
 * Checks how the settings window picks its first page, an optional document number and its height
 * from the command line and the environment. Page names are looked up in PAGES, and choose_page
 * combines that lookup with the document number and a fallback page given by the caller. Input
 * that cannot be used is never an error: it leads to the fallback page, an empty number or the
 * default height.
 */
#include "lurvin_settings/start.hpp"

#include <gtest/gtest.h>

using namespace lurvin_settings;
using lurvin_settings::start::Choice;

TEST(StartPage, EveryPageHasItsValue) {
    for (const auto& p : PAGES) EXPECT_EQ(page_from_slug(p.slug), p.page) << p.slug;
    EXPECT_EQ(page_from_slug("charset"), Page::Convert);
    // Names are matched with their case, unlike the abbreviations of the text-expansion page.
    EXPECT_EQ(page_from_slug("Update"), std::nullopt);
    EXPECT_EQ(page_from_slug(""), std::nullopt);
    // Each page's enum value must equal its index in PAGES, so a new page goes into both at the
    // same place.
    for (std::size_t i = 0; i < PAGES.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(PAGES[i].page), i) << "table out of sidebar order";
}

TEST(StartPage, PairsDecide) {
    // Only the first --page and the first --doc count, and each takes the next argument as its
    // value, even another option: in "--page --page system" the value is "--page". A valid
    // document number wins over --page, and 99 passes because no upper bound is checked here.
    const struct {
        std::vector<std::string> args;
        Page page;
        std::optional<std::uint64_t> doc;
    } cases[] = {
        {{}, Page::Overview, {}},
        {{"--page"}, Page::Overview, {}},
        {{"update"}, Page::Overview, {}},
        {{"--page", "update"}, Page::Update, {}},
        {{"--page", "charset"}, Page::Convert, {}},
        {{"--page", "convert"}, Page::Convert, {}},
        {{"--page", "Update"}, Page::Overview, {}},
        {{"x", "--page"}, Page::Overview, {}},
        {{"--page", "--page", "system"}, Page::Overview, {}},
        {{"--page", "nowhere", "--page", "system"}, Page::Overview, {}},
        {{"junk", "--page", "about", "more"}, Page::About, {}},
        {{"--doc", "3"}, Page::Legal, 3},
        {{"--doc", "+3"}, Page::Legal, 3},
        {{"--doc", "99"}, Page::Legal, 99},
        {{"--doc", "3", "--page", "system"}, Page::Legal, 3},
        {{"--page", "system", "--doc", "-3"}, Page::System, {}},
        {{"--doc", "3a"}, Page::Overview, {}},
        {{"--doc", "99999999999999999999"}, Page::Overview, {}},
        {{"--page", "system", "--doc"}, Page::System, {}},
        {{"--doc", "x", "--doc", "4"}, Page::Overview, {}},
    };
    for (const auto& c : cases) {
        Choice got = start::choose_page(c.args, Page::Overview);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(got.page, c.page) << shown;
        EXPECT_EQ(got.doc, c.doc) << shown;
    }
}

TEST(StartPage, FoundReleaseStartsOnUpdateUnlessArgumentsSayOtherwise) {
    EXPECT_EQ(start::choose_page({"--check-update"}, Page::Update).page, Page::Update);
    // A page name that is not known leaves the caller's fallback in force.
    EXPECT_EQ(start::choose_page({"--check-update", "--page", "bogus"}, Page::Update).page,
              Page::Update);
    EXPECT_EQ(start::choose_page({"--page", "about", "--check-update"}, Page::Update).page,
              Page::About);
}

TEST(StartPage, DocNumbers) {
    EXPECT_EQ(start::parse_doc("0"), 0u);
    EXPECT_EQ(start::parse_doc("18446744073709551615"), UINT64_MAX);
    // The first number is one more than 64 bits can hold. One plus sign is allowed, but not two,
    // and the last case is a full-width digit.
    for (const char* bad : {"", "+", "18446744073709551616", " 3", "3 ", "++3", "-0", "0x3", "３"})
        EXPECT_EQ(start::parse_doc(bad), std::nullopt) << bad;
}

TEST(StartHeight, FromEnvironment) {
    EXPECT_EQ(start::start_height(std::nullopt), 660.f);
    EXPECT_EQ(start::start_height("480.5"), 480.5f);
    EXPECT_EQ(start::start_height("+700"), 700.f);
    EXPECT_EQ(start::start_height("1e3"), 1000.f);
    // The whole text must be a finite number above zero; a valid beginning such as 480 in "480px"
    // is not enough.
    for (const char* bad : {"", "letters", "480px", " 480", "inf", "nan", "-480", "0", "++5"})
        EXPECT_EQ(start::start_height(bad), 660.f) << bad;
}
