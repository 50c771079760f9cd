#pragma once
// The typing engine's options: one plain value, copied freely; copies share the expansion list.

#include "lurvin_core/charset.hpp"
#include "lurvin_core/macros.hpp"
#include "lurvin_core/types.hpp"

namespace lurvin_core::config {

struct Config {
    macros::Macros macros;
    charset::Charset charset = charset::Charset::Unicode;
    Method method = Method::Telex;
    ToneStyle tone_style = ToneStyle::Traditional;
    bool spell_check = true;
    bool w_as_u = true;            // Telex: a w with no vowel to mark types "ư"
    bool defer_w = false;          // ...but only once a tone key follows it or the word ends
    bool auto_restore = true;      // give back the typed keys of a word that is not Vietnamese
    bool restore_double_letters = false;
    bool use_dictionary = false;
    bool english_words = false;    // keep the common English words as typed
    bool english_context = true;   // recognise English words by their neighbours
    bool bracket_keys = false;     // Telex: [ ] { } type ư ơ Ư Ơ
    bool quick_telex = false;      // doubled consonants as shortcuts (cc -> ch)
    bool quick_consonants = false; // f j g h k shortcuts (f -> ph)
    bool esc_restore = false;      // Escape gives back the typed keys of the word
    bool auto_capitalize = false;  // capital after ". ", "! ", "? "
    bool ctrl_verbatim = false;    // a Control tap types the word as its raw keys
    bool use_macros = true;

    friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace lurvin_core::config
