#pragma once
// The text-expansion list: abbreviations and the phrases they stand for.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lurvin_core::macros {

struct Pair {
    std::u32string key;   // trimmed, lower case, valid by is_valid_key
    std::u32string text;  // trimmed, not empty
    friend bool operator==(const Pair&, const Pair&) = default;
};

// 1 to 32 characters, each alphabetic. Callers trim and lower-case before asking.
bool is_valid_key(std::u32string_view key);

// A read-only list of pairs ascending by key, keys unique. Copies share one list (the count is
// atomic, so copies may cross threads); a change builds a new list, never touching one that
// another copy still sees. Never null: the default value is the empty list.
class Macros {
public:
    Macros();

    // Adds a pair, or replaces the text of an existing key. Only for building a list.
    void insert(std::u32string key, std::u32string text);

    // The phrase for a word, its case following the word's letters, or nothing.
    std::optional<std::u32string> expand(std::u32string_view word) const;

    std::span<const Pair> pairs() const { return *list_; }
    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    bool shares_list_with(const Macros& other) const { return list_ == other.list_; }

    friend bool operator==(const Macros& a, const Macros& b);

private:
    // Written only while no other copy holds it (use_count 1); the empty default list is
    // always held by a static too, so it is never written.
    std::shared_ptr<std::vector<Pair>> list_;
};

}  // namespace lurvin_core::macros
