// Pages of the settings window with the most they can hold: the time of one frame of the page
// as the window draws it (layout and draw lists; no GPU), 940 × 660 points as the window opens,
// scrolled to its top. The text-expansion page with a long table, without and with a search
// text; the update page with release notes as long as the check keeps. And the window's
// once-a-second look at a settings file of 20,000 expansions that has not changed.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "lurvin_core/text.hpp"
#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/shortcuts.hpp"
#include "lurvin_settings/theme.hpp"
#include "quiet_world.hpp"

namespace {

using namespace lurvin_settings;

// Abbreviations of letters only: aaaa, aaab, ...
std::u32string key_of(std::size_t n) {
    std::u32string key(4, U'a');
    for (std::size_t i = 4; i-- > 0; n /= 26) key[i] = static_cast<char32_t>(U'a' + n % 26);
    return key;
}

void frame(SettingsApp& app, void (*page)(SettingsApp&) = shortcuts::page) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));  // as the window's page
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PopStyleVar();
    page(app);
    ImGui::End();
    ImGui::Render();
}

// An ImGui context with the window's theme and fonts, the size of the page's content.
ImGuiContext* page_context() {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(940 - 214, 660);
    io.DeltaTime = 1.f / 60;
    // As the OpenGL renderer of the window: draw lists beyond 65,536 vertices are split.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    theme::install();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    return context;
}

void macros_page(benchmark::State& state) {
    ImGuiContext* context = page_context();
    SettingsApp app(Page::Macros, std::nullopt, std::nullopt, fixture::quiet_world());
    const auto entries = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < entries; ++i)
        app.settings.config.macros.insert(key_of(i), U"cụm từ đầy đủ số " +
                                                         lurvin_core::text::from_utf8(std::to_string(i)));
    // 0: no search; 1: a search text that stays; 2: one that changes in every frame, as
    // while typing it; 3: the first frame that searches a table (a new one every frame). "số 1"
    // matches about one entry in nine.
    const auto search = state.range(1);
    const std::string texts[] = {"số 1", "số 12"};
    if (search > 0) app.macro_search = texts[0];
    frame(app);  // the first frame measures what later ones reuse
    std::size_t n = 0;
    lurvin_core::macros::Macros kept;  // the table replaced is freed outside the frame
    for (auto _ : state) {
        if (search == 2) app.macro_search = texts[++n % 2];
        if (search == 3) {
            state.PauseTiming();
            kept = app.settings.config.macros;
            lurvin_core::macros::Macros fresh;
            for (const auto& pair : app.settings.config.macros.pairs()) fresh.insert(pair.key, pair.text);
            app.settings.config.macros = fresh;
            state.ResumeTiming();
        }
        frame(app);
    }
    state.counters["entries"] = static_cast<double>(entries);
    ImGui::DestroyContext(context);
}

// The settings file of 20,000 expansions in a fresh HOME, as the writer leaves it; the table
// the page benchmark draws.
struct LargeSettingsFile {
    std::filesystem::path home = std::filesystem::temp_directory_path() / "lurvin-settings-bench";
    LargeSettingsFile() {
        lurvin_prefs::settings::Settings settings;
        for (std::size_t i = 0; i < 20000; ++i)
            settings.config.macros.insert(key_of(i), U"cụm từ đầy đủ số " +
                                                         lurvin_core::text::from_utf8(std::to_string(i)));
        ::setenv("HOME", home.c_str(), 1);
        if (settings.save()) throw std::runtime_error("the settings file could not be written");
    }
    ~LargeSettingsFile() { std::filesystem::remove_all(home); }
};

// `Settings::reload` reads and parses the file; the window's own reload does so only when the
// file changed.
void refresh_unchanged(benchmark::State& state) {
    const LargeSettingsFile file;
    const World world = World::system();
    const bool window = state.range(0) == 1;
    for (auto _ : state) {
        auto read = window ? world.reload() : lurvin_prefs::settings::Settings::reload();
        benchmark::DoNotOptimize(read);
    }
}

}  // namespace

BENCHMARK(refresh_unchanged)->ArgName("window")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(macros_page)
    ->ArgsProduct({{5000, 20000}, {0, 1, 2, 3}})
    ->ArgNames({"entries", "search"})
    ->Unit(benchmark::kMillisecond);

namespace {

// Release notes of as many characters as the check keeps, of one kind each.
enum Notes : int { ZeroWidth, Emoji, OneWord, Prose, ShortLines };

std::string notes_of(Notes kind) {
    const std::size_t chars = updater::NOTES_LIMIT;
    std::string notes;
    switch (kind) {
    case ZeroWidth:
        for (std::size_t i = 0; i < chars; ++i) notes += "\u200B";
        break;
    case Emoji:
        for (std::size_t i = 0; i < chars; ++i) notes += "😀";
        break;
    case OneWord: notes.assign(chars, 'a'); break;
    case Prose:
        while (notes.size() < chars) notes += "Sửa lỗi bỏ dấu khi gõ nhanh. ";
        break;
    case ShortLines:
        while (notes.size() < chars) notes += "- a\n";
        break;
    }
    return notes;
}

// Every frame of the page, the first included: `first_ms` is the first frame with these notes,
// `slowest_ms` the slowest of all.
void update_page(benchmark::State& state) {
    ImGuiContext* context = page_context();
    SettingsApp app(Page::Update, std::nullopt, std::nullopt, fixture::quiet_world());
    app.update_state = updater::UpdateState::available(
        {"1.0.0", notes_of(static_cast<Notes>(state.range(0))), "", {}});
    using Clock = std::chrono::steady_clock;
    const auto timed = [&] {
        const auto start = Clock::now();
        frame(app, pages::updates);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const double first = timed();
    double slowest = first;
    for (auto _ : state) slowest = std::max(slowest, timed());
    state.counters["first_ms"] = first;
    state.counters["slowest_ms"] = slowest;
    ImGui::DestroyContext(context);
}

}  // namespace

BENCHMARK(update_page)
    ->ArgName("notes")
    ->Arg(ZeroWidth)
    ->Arg(Emoji)
    ->Arg(OneWord)
    ->Arg(Prose)
    ->Arg(ShortLines)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
