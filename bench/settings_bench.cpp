// The settings window's text-expansion page with a long table: the time of one frame of the
// page as the window draws it (layout and draw lists; no GPU), 940 × 660 points as the window
// opens, the list scrolled to its top, without and with a search text. And the window's
// once-a-second look at a settings file of 20,000 expansions that has not changed.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "lurvin_core/text.hpp"
#include "lurvin_settings/lib.hpp"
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

void frame(SettingsApp& app) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    shortcuts::page(app);
    ImGui::End();
    ImGui::Render();
}

void macros_page(benchmark::State& state) {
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
BENCHMARK_MAIN();
