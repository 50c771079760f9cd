// Nanoseconds per key through Engine::process over realistic and worst-case key runs, the
// slowest single key, and the heap allocations of letter keys.
//
// Each corpus is one line of keys ending in a Return, so the engine starts every pass of the
// timing loop in the same state. Besides Google Benchmark's mean, every corpus is timed key by
// key over several passes: a key's cost is its fastest pass (which removes preemption and
// other noise of the machine), and `slowest_ns` is the most expensive key of the corpus.
#include "alloc_counter.hpp"
#include "lurvin_core/config.hpp"
#include "lurvin_core/dict.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/inlining.hpp"
#include "lurvin_core/text.hpp"
#include "typing_keys.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lurvin_core::config::Method;
using lurvin_core::charset::Charset;
using lurvin_core::config::Config;
using lurvin_core::engine::Engine;
using lurvin_core::engine::Key;
using lurvin_test::Case;

struct Corpus {
    std::string name;
    Config config;
    std::vector<Key> keys;
};

struct Word {
    std::vector<lurvin_test::PlainLetter> letters;
    int tone;
};

// Dictionary syllables that type back as themselves in both methods (nearly all of them).
std::vector<Word> typeable_syllables() {
    std::vector<Word> out;
    Config vni;
    vni.method = Method::Vni;
    for (std::string_view key : lurvin_core::dict::SYLLABLES) {
        auto s = lurvin_test::parse_dict_key(lurvin_core::text::from_utf8(key));
        if (!s) {
            continue;
        }
        const std::u32string want =
            lurvin_test::spell(s->letters, s->tone, lurvin_test::Placement::Traditional, Case::Lower);
        Engine telex_engine{Config{}};
        Engine vni_engine{vni};
        const auto telex = lurvin_test::telex_keys(s->letters, s->tone, Case::Lower);
        const std::string vni_keys = lurvin_test::vni_keys(s->letters, s->tone, Case::Lower);
        if (telex &&
            lurvin_core::engine::simulate(telex_engine, lurvin_core::text::from_utf8(*telex + " ")) ==
                want + U" " &&
            lurvin_core::engine::simulate(vni_engine, lurvin_core::text::from_utf8(vni_keys + " ")) ==
                want + U" ") {
            out.push_back({std::move(s->letters), s->tone});
        }
    }
    return out;
}

void append(std::vector<Key>& keys, std::string_view ascii) {
    for (char c : ascii) {
        keys.push_back(Key::character(static_cast<unsigned char>(c)));
    }
}

// Prose of `words` syllables in sentences of 4 to 14 words, some commas, a capital at the
// start of each sentence; the same words in Telex and in VNI.
std::pair<std::vector<Key>, std::vector<Key>> prose(const std::vector<Word>& syllables, int words) {
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<std::size_t> pick(0, syllables.size() - 1);
    std::uniform_int_distribution<int> length(4, 14);
    std::uniform_int_distribution<int> comma(0, 9);
    std::vector<Key> telex;
    std::vector<Key> vni;
    int left = 0;
    for (int i = 0; i < words; ++i) {
        const bool first = left == 0;
        if (first) {
            left = length(rng);
        }
        const Word& w = syllables[pick(rng)];
        const Case c = first ? Case::Title : Case::Lower;
        append(telex, lurvin_test::telex_keys(w.letters, w.tone, c).value_or(""));
        append(vni, lurvin_test::vni_keys(w.letters, w.tone, c));
        --left;
        const char* gap = left == 0 ? ". " : (comma(rng) == 0 ? ", " : " ");
        append(telex, gap);
        append(vni, gap);
    }
    telex.push_back(Key::boundary());
    vni.push_back(Key::boundary());
    return {telex, vni};
}

// English words whose keys would otherwise turn Vietnamese, and Vietnamese between them, so
// that both the own and the context restoration run.
std::vector<Key> mixed_line() {
    std::vector<Key> keys;
    for (int i = 0; i < 40; ++i) {
        append(keys, "tooi check this file vaf test laij cais class nayf roof, ");
        append(keys, "this nghieemj docker windows khoong coffee isso ");
    }
    keys.push_back(Key::boundary());
    return keys;
}

// Sixteen and more English words that each turn literal, then a thousand further keys on the
// same line: the history stays full and every word end walks it.
std::vector<Key> literal_words_line() {
    std::vector<Key> keys;
    const char* words[] = {"check", "class", "file", "this", "coffee", "test", "docker",
                           "windows", "string", "return", "offer", "isso", "passs", "format",
                           "browser", "server", "chrome", "thread"};
    for (const char* w : words) {
        append(keys, w);
        append(keys, " ");
    }
    while (keys.size() < 1000 + 120) {
        for (const char* w : words) {
            append(keys, w);
            append(keys, " ");
        }
    }
    keys.push_back(Key::boundary());
    return keys;
}

// Words of 40 keys: a plain letter run, and a run that keeps transforming and cancelling.
std::vector<Key> long_words() {
    std::vector<Key> keys;
    for (int i = 0; i < 20; ++i) {
        append(keys, "abcdefghijklmnopqrstuvwxyzabcdefghijklmn ");
        append(keys, "aaaaddddwwwwssssffffeeeeoooorrrrxxxxjjjj ");
        append(keys, "nghieengsnghieengsnghieengsnghieengsnghi ");
    }
    keys.push_back(Key::boundary());
    return keys;
}

// One word of `count` keys: letters typed without a space or a boundary, as a stuck or pasted
// run of keys would come.
std::vector<Key> long_word(std::size_t count) {
    std::vector<Key> keys;
    while (keys.size() < count) {
        append(keys, "nghieengsxabcdddwwaa");
    }
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(count), keys.end());
    keys.push_back(Key::boundary());
    return keys;
}

// A key held down: `count` times the same key, for a key that transforms (d, then a vowel with
// its own circumflex) and one that does not.
std::vector<Key> held_keys(int count) {
    std::vector<Key> keys;
    for (char32_t c : {U'd', U'a', U'b'}) {
        for (int i = 0; i < count; ++i) keys.push_back(Key::character(c));
        keys.push_back(Key::character(U' '));
    }
    keys.push_back(Key::boundary());
    return keys;
}

// The printable ASCII keys of engine_random_ascii.txt (beside this source), typed as one line:
// what the engine costs on keys that are mostly no Vietnamese at all.
std::vector<Key> random_ascii() {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "engine_random_ascii.txt",
                     std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Key> keys;
    for (char c : text) {
        if (c >= 32 && c <= 126) keys.push_back(Key::character(static_cast<unsigned char>(c)));
    }
    keys.push_back(Key::boundary());
    return keys;
}

// Every syllable of the dictionary of at most two letters, a vowel among them, typed with each
// Telex tone key once and twice (the second press gives the key back), a mark key right after
// its letter ("aacs", "aacss", "ddaf"), each word in an engine reset before it (an Abort, which
// the key count leaves out).
std::vector<Key> short_words_with_undo() {
    std::vector<Key> keys;
    std::vector<std::string> seen;
    for (std::string_view row : lurvin_core::dict::SYLLABLES) {
        const auto s = lurvin_test::parse_dict_key(lurvin_core::text::from_utf8(row));
        if (!s || s->letters.size() > 2 ||
            std::none_of(s->letters.begin(), s->letters.end(),
                         [](const lurvin_test::PlainLetter& l) {
                             return std::string_view("aeiouy").find(l.base) !=
                                    std::string_view::npos;
                         })) {
            continue;
        }
        std::string word;
        for (const lurvin_test::PlainLetter& l : s->letters) {
            word += l.base;
            if (l.mark == 1 || l.mark == 4) word += l.base;  // aa ee oo, dd
            if (l.mark == 2 || l.mark == 3) word += 'w';
        }
        if (std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
        seen.push_back(word);
        for (char tone : std::string_view("sfrxj")) {
            for (int presses = 1; presses <= 2; ++presses) {
                keys.push_back(Key::abort());
                append(keys, word);
                keys.insert(keys.end(), presses, Key::character(static_cast<unsigned char>(tone)));
            }
        }
    }
    keys.push_back(Key::boundary());
    return keys;
}

const std::vector<Corpus>& corpora() {
    static const std::vector<Corpus> all = [] {
        std::vector<Corpus> out;
        const std::vector<Word> syllables = typeable_syllables();
        auto [telex, vni] = prose(syllables, 5000);
        Config telex_config;
        Config vni_config;
        vni_config.method = Method::Vni;
        Config tcvn3_config;
        tcvn3_config.charset = Charset::Tcvn3;
        out.push_back({"telex_prose", telex_config, telex});
        Config no_restore;  // the job of the peers we compare with
        no_restore.auto_restore = false;
        out.push_back({"telex_prose_no_restore", no_restore, telex});
        out.push_back({"vni_prose", vni_config, vni});
        out.push_back({"tcvn3_telex_prose", tcvn3_config, telex});
        out.push_back({"mixed_english", telex_config, mixed_line()});
        out.push_back({"worst_literal_line", telex_config, literal_words_line()});
        out.push_back({"worst_long_words", telex_config, long_words()});
        // A key of a very long word, or of a key held down, should cost what a key of a word of
        // 250 keys does.
        out.push_back({"word_250_keys", telex_config, long_word(250)});
        out.push_back({"worst_1000_key_word", telex_config, long_word(1000)});
        out.push_back({"worst_16000_key_word", telex_config, long_word(16000)});
        out.push_back({"worst_held_keys", telex_config, held_keys(1000)});
        out.push_back({"worst_held_16000", telex_config, held_keys(16000)});
        // The job of the peers again, on input that is not prose.
        out.push_back({"random_ascii", no_restore, random_ascii()});
        out.push_back({"short_words_with_undo", no_restore, short_words_with_undo()});
        Config vni_no_restore = no_restore;
        vni_no_restore.method = Method::Vni;
        out.push_back({"vni_prose_no_restore", vni_no_restore, vni});
        return out;
    }();
    return all;
}

bool is_letter_key(Key k) {
    const char32_t c = k.ch();
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

struct KeyCosts {
    double slowest_ns = 0;
    double letter_allocs = 0;      // mean over letter keys
    std::uint64_t max_letter_allocs = 0;
    double share_letters_allocating = 0;
};

KeyCosts measure_keys(const Corpus& corpus) {
    using Clock = std::chrono::steady_clock;
    constexpr int kPasses = 7;
    std::vector<std::int64_t> best(corpus.keys.size(), INT64_MAX);
    std::vector<std::uint64_t> allocs(corpus.keys.size(), 0);
    Engine engine(corpus.config);
    for (int pass = 0; pass < kPasses; ++pass) {
        for (std::size_t i = 0; i < corpus.keys.size(); ++i) {
            const std::uint64_t a0 = lurvin_bench::allocations();
            const auto t0 = Clock::now();
            auto out = engine.process(corpus.keys[i]);
            const auto t1 = Clock::now();
            const std::uint64_t a1 = lurvin_bench::allocations();
            benchmark::DoNotOptimize(out);
            best[i] = std::min<std::int64_t>(best[i], (t1 - t0).count());
            if (pass == kPasses - 1) {
                allocs[i] = a1 - a0;  // steady state: the line was typed before
            }
        }
    }
    KeyCosts costs;
    costs.slowest_ns = static_cast<double>(*std::max_element(best.begin(), best.end()));
    std::uint64_t letters = 0;
    std::uint64_t total = 0;
    std::uint64_t allocating = 0;
    for (std::size_t i = 0; i < corpus.keys.size(); ++i) {
        if (is_letter_key(corpus.keys[i])) {
            ++letters;
            total += allocs[i];
            allocating += allocs[i] != 0 ? 1 : 0;
            costs.max_letter_allocs = std::max(costs.max_letter_allocs, allocs[i]);
        }
    }
    if (letters != 0) {
        costs.letter_allocs = static_cast<double>(total) / static_cast<double>(letters);
        costs.share_letters_allocating =
            static_cast<double>(allocating) / static_cast<double>(letters);
    }
    return costs;
}

void BM_Engine(benchmark::State& state, const Corpus* corpus) {
    Engine engine(corpus->config);
    for (auto _ : state) {
        for (Key k : corpus->keys) {
            auto out = engine.process(k);
            benchmark::DoNotOptimize(out);
        }
    }
    const double keys = static_cast<double>(corpus->keys.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(corpus->keys.size()));
    state.counters["keys"] = keys;
    state.counters["ns_per_key"] = benchmark::Counter(
        keys * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const KeyCosts costs = measure_keys(*corpus);
    state.counters["slowest_ns"] = costs.slowest_ns;
    state.counters["allocs_per_letter"] = costs.letter_allocs;
    state.counters["max_allocs_letter"] = static_cast<double>(costs.max_letter_allocs);
    state.counters["letters_allocating"] = costs.share_letters_allocating;
}

// Types the corpus once. Kept out of line, so that the instruction count can be limited to it
// (see bench/engine_instructions).
LURVIN_INLINE(noinline) void type_corpus_once(Engine& engine, const std::vector<Key>& keys) {
    for (Key k : keys) {
        auto out = engine.process(k);
        benchmark::DoNotOptimize(out);
    }
}

// `--type_once=NAME`: types the corpus twice, the second time through type_corpus_once, and
// prints its number of keys; for counting instructions under callgrind.
int type_once(std::string_view name) {
    for (const Corpus& c : corpora()) {
        if (c.name != name) continue;
        Engine engine(c.config);
        for (Key k : c.keys) {  // the line is typed before: the count is of a steady state
            auto out = engine.process(k);
            benchmark::DoNotOptimize(out);
        }
        type_corpus_once(engine, c.keys);
        // An Abort stands for the reset of an engine between words, which is no key typed.
        const auto resets = std::count(c.keys.begin(), c.keys.end(), Key::abort());
        std::printf("%zu\n", c.keys.size() - static_cast<std::size_t>(resets));
        return 0;
    }
    std::fprintf(stderr, "no corpus %.*s\n", static_cast<int>(name.size()), name.data());
    return 1;
}

// `--answers`: a digest of every answer and every word shown, per option set and key run, over
// the corpora and seeded random runs that mix in every kind of key, one line each. A change
// meant only to make the engine faster must leave every line as it was: run it before and
// after and compare. `--answers=N` prints every answer of the N-th line, to find where two
// builds part.
std::vector<Key> random_keys(std::uint32_t seed, std::size_t count) {
    std::mt19937 rng(seed);
    constexpr std::string_view kLetters = "aaaeeeiooouuuyddwwsfrxjzqnnnghhtcmkplbv[]{}AEODW";
    constexpr std::string_view kOther = "0123456789 ,.!?';:-";
    const std::u32string kWide = U"đươâăêôĐÀ😀\u00a0";
    std::uniform_int_distribution<int> kind(0, 99);
    std::vector<Key> keys;
    while (keys.size() < count) {
        const int k = kind(rng);
        if (k < 70) {
            keys.push_back(Key::character(static_cast<unsigned char>(kLetters[rng() % kLetters.size()])));
        } else if (k < 80) {
            keys.push_back(Key::character(U' '));
        } else if (k < 87) {
            keys.push_back(Key::character(static_cast<unsigned char>(kOther[rng() % kOther.size()])));
        } else if (k < 93) {
            keys.push_back(Key::backspace());
        } else if (k < 95) {
            keys.push_back(Key::character(kWide[rng() % kWide.size()]));
        } else if (k < 96) {
            keys.push_back(Key::escape());
        } else if (k < 97) {
            keys.push_back(Key::verbatim());
        } else if (k < 98) {
            keys.push_back(Key::boundary());
        } else if (k < 99) {
            keys.push_back(Key::character(static_cast<char32_t>(32 + rng() % 95)));
        } else {
            keys.push_back(Key::abort());
        }
    }
    return keys;
}

std::vector<Config> answer_option_sets() {
    std::vector<Config> out;
    for (Method method : {Method::Telex, Method::SimpleTelex, Method::Vni}) {
        for (Charset charset : {Charset::Unicode, Charset::Tcvn3, Charset::Vni}) {
            for (int bits = 0; bits < 16; ++bits) {
                Config c;
                c.method = method;
                c.charset = charset;
                c.tone_style = bits & 1 ? lurvin_core::config::ToneStyle::Modern
                                        : lurvin_core::config::ToneStyle::Traditional;
                c.spell_check = !(bits & 2);
                c.auto_restore = !(bits & 4);
                c.english_words = bits & 8;
                out.push_back(c);
            }
        }
        Config extras;  // every other option away from its default
        extras.method = method;
        extras.w_as_u = false;
        extras.restore_double_letters = true;
        extras.use_dictionary = true;
        extras.english_context = false;
        extras.bracket_keys = true;
        extras.quick_telex = true;
        extras.quick_consonants = true;
        extras.esc_restore = true;
        extras.auto_capitalize = true;
        extras.ctrl_verbatim = true;
        out.push_back(extras);
        extras.w_as_u = true;
        extras.defer_w = true;
        extras.charset = Charset::Composite;
        out.push_back(extras);
    }
    return out;
}

int answers(long trace) {
    std::vector<std::pair<std::string, std::vector<Key>>> runs;
    for (const Corpus& c : corpora()) {
        if (c.keys.size() <= 20000) runs.emplace_back(c.name, c.keys);
    }
    for (const std::string name : {"telex_prose", "vni_prose", "random_ascii"}) {
        for (const Corpus& c : corpora()) {
            if (c.name == name) runs.emplace_back(c.name, c.keys);
        }
    }
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        runs.emplace_back("random_keys_" + std::to_string(seed), random_keys(seed, 100000));
    }
    long line = 0;
    for (const Config& config : answer_option_sets()) {
        for (const auto& [name, keys] : runs) {
            ++line;
            if (trace > 0 && line != trace) continue;
            Engine engine(config);
            std::uint64_t digest = 14695981039346656037ull;
            const auto mix = [&digest](std::uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const auto out = engine.process(keys[i]);
                mix(static_cast<std::uint64_t>(out.kind));
                mix(out.backspaces);
                for (char32_t ch : out.insert) mix(ch);
                for (char32_t ch : engine.shown) mix(ch);
                if (trace > 0) {
                    std::printf("%zu %s -> %s | %s\n", i,
                                lurvin_core::engine::debug_text(keys[i]).c_str(),
                                lurvin_core::engine::debug_text(out).c_str(),
                                lurvin_core::text::to_utf8(engine.shown).c_str());
                }
            }
            if (trace == 0) {
                std::printf("%ld m%d c%d t%d s%d r%d e%d w%d %s %016llx\n", line,
                            static_cast<int>(config.method), static_cast<int>(config.charset),
                            static_cast<int>(config.tone_style), config.spell_check,
                            config.auto_restore, config.english_words, config.w_as_u,
                            name.c_str(), static_cast<unsigned long long>(digest));
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kAnswers = "--answers";
    if (argc == 2 && std::string_view(argv[1]).starts_with(kAnswers)) {
        const std::string_view rest = std::string_view(argv[1]).substr(kAnswers.size());
        return answers(rest.starts_with("=") ? std::atol(rest.data() + 1) : 0);
    }
    constexpr std::string_view kTypeOnce = "--type_once=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(kTypeOnce)) {
        return type_once(std::string_view(argv[1]).substr(kTypeOnce.size()));
    }
    if (argc == 2 && std::string_view(argv[1]) == "--list_corpora") {
        for (const Corpus& c : corpora()) std::printf("%s\n", c.name.c_str());
        return 0;
    }
    for (const Corpus& c : corpora()) {
        benchmark::RegisterBenchmark(("engine/" + c.name).c_str(), BM_Engine, &c)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
