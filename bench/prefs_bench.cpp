// Reading large settings files: many per-application rules, many text expansions in no order
// (made by hand or by another tool), and, for comparison, the same expansions as the writer
// leaves them, sorted. And importing a large exchange list into the table, reversed and sorted.
#include "alloc_counter.hpp"
#include "lurvin_prefs/fileio.hpp"
#include "lurvin_prefs/macros.hpp"
#include "lurvin_prefs/settings.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using lurvin_prefs::settings::Settings;

// Distinct abbreviations of five letters: four spell the line's number, one is random.
std::vector<std::string> expansion_lines(std::size_t count, bool sorted) {
    std::mt19937 random(17);
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        for (std::size_t n = i; key.size() < 4 || n > 0; n /= 26) key += static_cast<char>('a' + n % 26);
        key += static_cast<char>('a' + random() % 26);
        lines.push_back("macro." + key + "=cụm từ số " + std::to_string(i) + "\n");
    }
    if (sorted) std::sort(lines.begin(), lines.end());
    else std::shuffle(lines.begin(), lines.end(), random);
    return lines;
}

std::string file_text(const std::vector<std::string>& lines) {
    std::string text = "settings_version=3\n";
    for (const auto& line : lines) text += line;
    return text;
}

std::string rules_text(std::size_t count) {
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "com.example.app" + std::to_string(i * 7919 % count);
        lines.push_back("app=vi,charset=vni|" + id + "|Ứng dụng " + std::to_string(i) + "\n");
    }
    return file_text(lines);
}

// Reads the file as the programs do, from disk.
void read_file(benchmark::State& state, const std::string& text) {
    std::string folder = (std::filesystem::temp_directory_path() / "lurvin-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "settings.ini";
    if (lurvin_prefs::fileio::write_file(file, text)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::uint64_t allocs = 0;
    std::size_t pairs = 0;
    std::size_t rules = 0;
    for (auto _ : state) {
        const std::uint64_t before = lurvin_bench::allocations();
        const auto s = Settings::load(file);
        allocs += lurvin_bench::allocations() - before;
        if (!s) {
            state.SkipWithError("the file did not read");
            break;
        }
        pairs = s->config.macros.size();
        rules = s->rules.size();
        benchmark::DoNotOptimize(s);
    }
    std::filesystem::remove_all(folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["rules"] = static_cast<double>(rules);
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["allocs/read"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

// A tenth of the size beside the full one shows how the time grows with the file.
void BM_AppRules(benchmark::State& state) { read_file(state, rules_text(static_cast<std::size_t>(state.range(0)))); }
BENCHMARK(BM_AppRules)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_UnsortedExpansions(benchmark::State& state) {
    read_file(state, file_text(expansion_lines(static_cast<std::size_t>(state.range(0)), false)));
}
BENCHMARK(BM_UnsortedExpansions)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

void BM_SortedExpansions(benchmark::State& state) {
    read_file(state, file_text(expansion_lines(static_cast<std::size_t>(state.range(0)), true)));
}
BENCHMARK(BM_SortedExpansions)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// What "Nhập từ tệp" and "Thêm vào bảng" do with the text: read the list, merge it into the
// table (empty here, so every line is a new entry).
void import_list(benchmark::State& state, bool reversed) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        for (std::size_t n = i; key.size() < 5 || n > 0; n /= 26) key += static_cast<char>('a' + n % 26);
        std::reverse(key.begin(), key.end());
        lines.push_back(key + ": cụm từ số " + std::to_string(i) + "\n");
    }
    std::sort(lines.begin(), lines.end());
    if (reversed) std::reverse(lines.begin(), lines.end());
    std::string text = "# Gõ tắt Lurvin: mỗi dòng \"viết tắt: cụm từ\"\n";
    for (const auto& line : lines) text += line;

    std::size_t pairs = 0;
    for (auto _ : state) {
        lurvin_core::macros::Macros table;
        const auto read = lurvin_prefs::macros::read_list(text);
        lurvin_prefs::macros::merge(table, read.pairs);
        pairs = table.size();
        benchmark::DoNotOptimize(table);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_ImportReversedList(benchmark::State& state) { import_list(state, true); }
BENCHMARK(BM_ImportReversedList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ImportSortedList(benchmark::State& state) { import_list(state, false); }
BENCHMARK(BM_ImportSortedList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
