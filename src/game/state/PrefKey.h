#pragma once

#include "engine/prefs/Prefs.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace game {

/// Whether the places that read a key agree on what a missing key reads as.
enum class PrefDefault {
    /// Every read gets the one default of the key's entry in PrefKeys.
    Shared,
    /// The places disagree (the coin balance, the sound switch), so each read passes its own and keeps
    /// reading what it always has.
    AtEachRead,
};

/// One key of the preferences store: its exact name and the type of its value, `int` for a number or a
/// flag, `std::string_view` for a text, with the default every read gets where they all agree. The game
/// reads and writes the store only through these (the keys are PrefKeys), so a misspelt key or a text
/// stored under a number's key does not compile.
template <class V, PrefDefault D = PrefDefault::Shared> class PrefKey {
    static_assert(std::is_same_v<V, int> || std::is_same_v<V, std::string_view>,
                  "the store holds ints and texts only");

public:
    /// What a read gives: an int, or a text of its own.
    using Value = std::conditional_t<std::is_same_v<V, int>, int, std::string>;

    consteval PrefKey(std::string_view name, V def) requires(D == PrefDefault::Shared)
        : name_(name), def_(def) {}
    consteval explicit PrefKey(std::string_view name) requires(D == PrefDefault::AtEachRead)
        : name_(name), def_{} {}

    /// The key as the store has it (exact, case-sensitive).
    constexpr std::string_view name() const { return name_; }
    /// What a missing key reads as.
    constexpr V fallback() const requires(D == PrefDefault::Shared) { return def_; }

    /// The stored value, or the key's default when the key was never written (or holds the other type).
    Value get(const engine::Prefs& prefs) const requires(D == PrefDefault::Shared) {
        return read(prefs, def_);
    }
    /// The stored value, or this read's own `def`.
    Value get(const engine::Prefs& prefs, V def) const requires(D == PrefDefault::AtEachRead) {
        return read(prefs, def);
    }
    /// Stores `value`, committed before it returns.
    void set(engine::Prefs& prefs, V value) const {
        if constexpr (std::is_same_v<V, int>)
            prefs.setInt(name_, value);
        else
            prefs.setString(name_, value);
    }
    /// Whether the key holds a value (of either type).
    bool stored(const engine::Prefs& prefs) const { return prefs.has(name_); }

private:
    Value read(const engine::Prefs& prefs, V def) const {
        if constexpr (std::is_same_v<V, int>)
            return prefs.getInt(name_, def);
        else
            return prefs.getString(name_, def);
    }

    std::string_view name_;
    V def_;
};

} // namespace game
