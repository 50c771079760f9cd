// The key rules of each method, through the whole engine as a user would type them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine_support.hpp"
#include "lurvin_core/composer.hpp"

using namespace lurvin_test;

namespace {

struct Case {
    const char* keys;
    const char* want;
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it; the message shows the
// keys because the wanted text alone would not tell two rows apart.
void expect_all(const Config& config, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(sim(config, c.keys), c.want) << "keys: \"" << c.keys << "\"";
    }
}

// Starts from the settings method(m) gives and lets the callback alter that copy, so a test names
// just the option in which it differs.
Config with(Method m, const std::function<void(Config&)>& set) {
    Config c = method(m);
    set(c);
    return c;
}

}  // namespace

TEST(TelexRules, Words) {
    // Marks may come late: in "tienge" the last e reaches back over "ng" to make ê. One w can mark
    // a pair, as "dduowcj" gives "được", yet in "thuowr" it marks the o alone because nothing
    // follows the vowels.
    expect_all(method(Method::Telex), {
        {"tieengs vieetj", "tiếng việt"}, {"ddaay", "đây"},       {"dduowcj", "được"},
        {"khoong", "không"},              {"nghieeng", "nghiêng"}, {"quaats", "quất"},
        {"thuowr", "thuở"},               {"binhf", "bình"},       {"hoaf", "hòa"},
        {"nguwowif", "người"},            {"hoawcj", "hoặc"},      {"muoon", "muôn"},
        {"tienge", "tiêng"},             {"giwx", "giữ"},         {"Vieetj Nam", "Việt Nam"},
        {"nguwoi", "ngươi"},              {"xin chaof", "xin chào"},
    });
}

TEST(TelexRules, OeoIsTypedAsItStands) {
    // The second o of "ngoeo" would put its circumflex on the first ("ngôe", no syllable):
    // only there is the key its own vowel. Every other circumflex key still reaches back.
    for (const Method m : {Method::Telex, Method::SimpleTelex}) {
        // Both styles share one table because three vowels in a row take the tone on the middle
        // one either way: "ngoeof" is "ngoèo" in each.
        for (const auto style : {lurvin_core::config::ToneStyle::Traditional,
                                 lurvin_core::config::ToneStyle::Modern}) {
            Config c = method(m);
            c.tone_style = style;
            expect_all(c, {
                {"ngoawnf ngoeof ", "ngoằn ngoèo "}, {"khoeof ", "khoèo "}, {"ngoeos ", "ngoéo "},
                {"NGOEOJ ", "NGOẸO "},              {"tienge", "tiêng"},   {"muoon", "muôn"},
                {"aaa", "aa"},                       {"xooong", "xoong"},   {"ngoeo", "ngoeo"},
            });
        }
    }
    // VNI has no such clash: its circumflex is the digit 6, so a second o is just a letter.
    expect_all(method(Method::Vni), {{"ngoa8n2 ngoeo2 ", "ngoằn ngoèo "}});
}

TEST(TelexRules, ToneStyleDecidesOaOeUy) {
    Config modern = method(Method::Telex);
    modern.tone_style = lurvin_core::config::ToneStyle::Modern;
    // Open "oa", "oe" and "uy" move the tone to the second vowel here, where the traditional style
    // writes "hòa". "hoanf" is the control: with a final consonant the tone sits on the a in both
    // styles.
    expect_all(modern, {{"hoaf", "hoà"}, {"khoer", "khoẻ"}, {"thuyr", "thuỷ"}, {"hoanf", "hoàn"}});
}

TEST(TelexRules, RepeatsCancel) {
    // A repeated key takes its mark off and stays as a letter: "aa" is "â", a third a gives "aa",
    // and a fourth is plain, giving "aaa". A different tone key replaces instead ("asf" is "à"),
    // and z clears a tone but is a letter when there is none.
    expect_all(method(Method::Telex), {
        {"ass", "as"}, {"aaa", "aa"}, {"aaaa", "aaa"}, {"ddd", "dd"}, {"uww", "uw"},
        {"aww", "aw"}, {"asz", "a"},  {"z", "z"},       {"asf", "à"},
    });
}

TEST(TelexRules, Capitals) {
    // Abbreviations have no vowel, yet D still pairs up, even across a consonant as in "dkd".
    // After "DDD" has cancelled to "DD", a fourth D marks the last one again and gives "DĐ",
    // unlike the fourth a of "aaaa".
    expect_all(method(Method::Telex), {
        {"GDD PGDD HDDND", "GĐ PGĐ HĐND"}, {"dcd DcD dkd", "đc Đc đk"}, {"HDDD DVD", "HDD DVD"},
        {"DDDD", "DĐ"}, {"HDD", "HĐ"}, {"ADD", "ADD"}, {"DDD", "DD"}, {"TIEENGS", "TIẾNG"},
    });
}

TEST(TelexRules, LoneW) {
    // A w with no vowel to mark becomes ư itself, and a second w turns it back. When the result
    // can be no syllable the keys return as letters: "twnw" does not keep the ư of "tw".
    expect_all(method(Method::Telex), {
        {"w", "ư"}, {"ww", "w"}, {"tw", "tư"}, {"giwx", "giữ"}, {"tiew", "tiew"},
        {"twnw", "twnw"}, {"W", "Ư"}, {"uw", "ư"},
    });
    expect_all(with(Method::Telex, [](Config& c) { c.w_as_u = false; }), {{"w", "w"}, {"tw", "tw"}});
    // A w that opens the word stays w until a tone key proves it a vowel, so "wf" is "ừ"; r is the
    // exception and leaves "wr". After a consonant nothing is deferred.
    expect_all(with(Method::Telex, [](Config& c) { c.defer_w = true; }),
               {{"w", "w"}, {"wf", "ừ"}, {"wr", "wr"}, {"Wj", "Ự"}, {"tw", "tư"}});
}

TEST(TelexRules, BracketKeys) {
    const Config c = with(Method::Telex, [](Config& c) { c.bracket_keys = true; });
    // Brackets give whole vowels that later keys build on: "ng[]if" becomes "ngươi" and f then
    // adds the tone. A repeated bracket cancels to the bracket itself.
    expect_all(c, {{"[", "ư"}, {"]", "ơ"}, {"{", "Ư"}, {"}", "Ơ"}, {"[[", "["}, {"t]i", "tơi"},
                   {"ng[]if", "người"}});
    expect_all(method(Method::Telex), {{"a[b", "a[b"}});
}

TEST(TelexRules, QuickTelex) {
    const Config c = with(Method::Telex, [](Config& c) { c.quick_telex = true; });
    // The pair expands at the start or the end of a syllable, and a third press undoes it: "ccc"
    // is "cc". In "ttooi" the expanded "th" must count as real letters for the vowel marks that
    // follow.
    expect_all(c, {{"cc", "ch"}, {"tt", "th"}, {"qq", "qu"}, {"gg", "gi"}, {"kk", "kh"},
                   {"nn", "ng"}, {"pp", "ph"}, {"bacc", "bach"}, {"bann", "bang"},
                   {"ccc", "cc"}, {"Cc", "Ch"}, {"ttooi", "thôi"}});
    expect_all(method(Method::Telex), {{"cc", "cc"}});
}

TEST(TelexRules, QuickConsonants) {
    const Config c = with(Method::Telex, [](Config& c) { c.quick_consonants = true; });
    // f and j expand at the start of a word, while g, k and h expand after a vowel. Case differs
    // by place: "F" gives "Ph" with one capital, but a final "G" gives "NG" with two.
    expect_all(c, {{"f", "ph"}, {"j", "gi"}, {"cag", "cang"}, {"bak", "bach"}, {"ah", "anh"},
                   {"F", "Ph"}, {"aG", "aNG"}, {"ff", "f"}, {"fos", "phó"}});
}

TEST(TelexRules, SpellingGuard) {
    // "cee" stays because c is not written before ê. "vieetjq" shows the guard acting late: the q
    // makes the word impossible, so marks already placed go back to their keys.
    expect_all(method(Method::Telex), {{"class", "class"}, {"cee", "cee"}, {"tesst", "test"},
                                       {"vieetjq", "vieetjq"}, {"ddownf", "đờn"}});
    Config off = method(Method::Telex);
    off.spell_check = false;
    // Without the guard "clas" takes a tone, so the second s cancels it and one s remains; with
    // the guard both s keys are plain letters.
    expect_all(off, {{"cee", "cê"}, {"class", "clas"}});
}

TEST(SimpleTelexRules, NoBracketsNoLoneW) {
    // The bracket option is switched on here to show that this method ignores it; w still marks a
    // vowel already typed.
    const Config c = with(Method::SimpleTelex, [](Config& c) { c.bracket_keys = true; });
    expect_all(c, {{"w", "w"}, {"aw", "ă"}, {"tieengs", "tiếng"}, {"dduowcj", "được"},
                   {"[", "["}, {"a[", "a["}, {"uw", "ư"}});
}

TEST(VniRules, Words) {
    // Digits 1 to 5 set a tone and 0 clears it; 6 to 9 set the marks. A repeated digit undoes its
    // mark and stays as text ("a66" is "a6"), and a digit with nothing to act on is text too, as
    // in "1a" and "hoa7".
    expect_all(method(Method::Vni), {
        {"tie6ng1", "tiếng"}, {"d9", "đ"},        {"u7o7", "ươ"},   {"a8", "ă"},
        {"a66", "a6"},        {"vie65t", "việt"}, {"d9u7o75c", "được"}, {"a11", "a1"},
        {"a10", "a"},         {"1a", "1a"},       {"ho7", "hơ"},    {"hoa7", "hoa7"},
        {"D9", "Đ"},          {"kho6ng", "không"}, {"w", "w"},       {"a s", "a s"},
    });
}

TEST(AllMethods, SameWordsInEachConvention) {
    const struct {
        const char* telex;
        const char* vni;
        const char* want;
    } cases[] = {
        {"tieengs", "tie6ng1", "tiếng"}, {"vieetj", "vie65t", "việt"},
        {"dduowcj", "d9u7o75c", "được"}, {"nguowif", "ngu7o7i2", "người"},
        {"hoawcj", "hoa8c5", "hoặc"},    {"thuowr", "thu7o73", "thuở"},
        {"quaats", "qua6t1", "quất"},    {"giuwx", "giu74", "giữ"},
        {"DDaays", "D9a6y1", "Đấy"},     {"khoong", "kho6ng", "không"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sim(method(Method::Telex), c.telex), c.want) << c.telex;
        // Simple Telex gets the same keys, so the telex column must avoid a lone w and brackets:
        // "giữ" is typed "giuwx", not "giwx".
        EXPECT_EQ(sim(method(Method::SimpleTelex), c.telex), c.want) << c.telex;
        EXPECT_EQ(sim(method(Method::Vni), c.vni), c.want) << c.vni;
    }
}

TEST(AllMethods, DoubledKeysSettleWordsThatWereNeverVietnamese) {
    // Without English restoration: the doubled key alone gives these back.
    expect_all(Config{}, {
        {"isso casse corre ", "iso case core "}, {"inffo usser vissa.", "info user visa."},
        {"cloudflare docker windows ", "cloudflare docker windows "}, {"lefft ", "left "},
        {"coffee", "cofee"}, {"class", "class"}, {"tesst", "test"},
    });
}

namespace {

using lurvin_core::composer::Applied;
using lurvin_core::composer::Composer;

// Every option that changes what a key does to a composition.
std::vector<std::pair<const char*, Config>> rule_configs() {
    // The Telex entries after the first each change one option, so the name in a failure message
    // points at the rule involved.
    return {
        {"telex", method(Method::Telex)},
        {"telex, w_as_u off", with(Method::Telex, [](Config& c) { c.w_as_u = false; })},
        {"telex, defer_w", with(Method::Telex, [](Config& c) { c.defer_w = true; })},
        {"telex, bracket_keys", with(Method::Telex, [](Config& c) { c.bracket_keys = true; })},
        {"telex, quick_telex", with(Method::Telex, [](Config& c) { c.quick_telex = true; })},
        {"simple telex, bracket_keys",
         with(Method::SimpleTelex, [](Config& c) { c.bracket_keys = true; })},
        {"vni", method(Method::Vni)},
    };
}

// `key` onto `before` by apply and by the rules alone: the same composition and the same answer.
void expect_apply_as_rules(const Composer& before, char32_t key, const Config& config,
                           const char* config_name, const std::u32string& typed) {
    // Both work on copies, leaving `before` as it was, so the caller can try key after key on one
    // state.
    Composer quick = before;
    Composer full = before;
    const Applied a = quick.apply(key, config);
    const Applied b = full.apply_in_full(key, config);
    // The answer is compared as well as the letters: equal compositions with a different change or
    // marked still fail.
    const bool same = quick == full && a.change == b.change && a.marked == b.marked;
    EXPECT_TRUE(same) << config_name << ": key '"
                      << lurvin_core::text::to_utf8(std::u32string(1, key)) << "' after \""
                      << lurvin_core::text::to_utf8(typed) << "\"";
}

}  // namespace

// apply settles most keys at a glance and leaves the rest to the rules; what it does must be what
// the rules alone do, composition and answer alike, since the engine takes shortcuts from the
// answer. Every key after every prefix of words whose marks reach back, cancel or cross "gi" and
// "qu", and after runs of mark and tone keys long enough to need more room than the list's own.
TEST(Composer, ApplyDoesWhatTheRulesDo) {
    const char* const words[] = {
        "tieeng",  "tienge",   "nguoiw",  "nguwowif", "dduowcj", "ddaay",  "khoong",  "khongo",
        "ngoeo",   "ngoawn",   "gioo",    "giao",     "quaan",   "quana",  "quoa",    "hoaw",
        "uww",     "aaa",      "ooo",     "DDD",      "DDDD",    "HDD",    "dtd",     "DcD",
        "ana",     "bana",     "oaeo",    "ww",       "twnw",    "giw",    "w",       "Wj",
        "tie6ng1", "d9u7o75c", "u7o7",    "a66",      "ho7",     "a8",     "[[",      "t]i",
        "ng[]if",  "asz",      "ass",     "vieetjq",  "xooong",  "ccc",    "Ddd",     "aAa",
        "cau",     "ca6u6",    "quay",    "yeu",      "gieo",    "Ay6",     "namw",    "hoa8",
        "a88",     "tuaw",
    };
    // Besides mark and tone keys this holds plain letters, separators and ready-made accented
    // letters, which must also come out the same by both ways.
    const std::u32string keys = U"abcdefghijklmnopqrstuvwxyzADEOUWDSFRXJZ0123456789[]{} ,ăĐé";
    for (const auto& [name, config] : rule_configs()) {
        for (const char* word : words) {
            const std::u32string typed = lurvin_core::text::from_utf8(word);
            Composer c;
            // n runs up to and including the size, so keys are tried on the empty composition and
            // on the whole word: "uww" gives four states.
            for (std::size_t n = 0; n <= typed.size(); ++n) {
                for (char32_t k : keys) {
                    expect_apply_as_rules(c, k, config, name, typed.substr(0, n));
                }
                // The state advances by the rules alone, so a mistake in apply is reported where
                // it happens and does not spoil later prefixes. The last round has no next key to
                // add.
                if (n < typed.size()) c.apply_in_full(typed[n], config);
            }
        }
        // Runs of keys with rules, from a fixed seed, up to 24 keys so that some outgrow the
        // sixteen letters the list holds in itself.
        const std::u32string alphabet = U"adeouiywngtcqhsfrxjzDAOW6789[]";
        // Seeded anew for each configuration, so all of them see the same runs and a failure
        // repeats exactly.
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::size_t bound) {
            // Unsigned arithmetic wraps by definition. The low bits of such a generator repeat in
            // short cycles, hence the shift before the remainder; bound must not be zero.
            seed = seed * 1664525u + 1013904223u;
            return static_cast<std::size_t>(seed >> 8) % bound;
        };
        for (int run = 0; run < 1500; ++run) {
            const std::size_t length = 1 + next(24);
            std::u32string typed;
            Composer c;
            for (std::size_t i = 0; i < length; ++i) {
                const char32_t k = alphabet[next(alphabet.size())];
                // Compared before the key is added to the state or to `typed`, so the message
                // shows what stood before it.
                expect_apply_as_rules(c, k, config, name, typed);
                c.apply_in_full(k, config);
                typed += k;
            }
        }
    }
}
