#pragma once

#include <algorithm>
#include <vector>

namespace engine {

class ComponentType;

/// The draw functions of one pass (`Pass`), one `Drawing` for each kind of drawable, keyed by the
/// drawable's component type. Each kind adds its own from its own source file at start-up, so the
/// pass that reads the table never names a drawable, and a new kind needs no edit to the pass.
template <class Pass, class Drawing> class DrawTable {
public:
    struct Entry {
        const ComponentType* type;
        Drawing drawing;
        /// Entries of a lower rank come first.
        int rank;
    };

    /// Adds the drawing of components of `type`, after those of the same or a lower rank.
    static bool add(const ComponentType& type, Drawing drawing, int rank = 0) {
        std::vector<Entry>& all = table();
        all.insert(
            std::upper_bound(all.begin(), all.end(), rank, [](int r, const Entry& e) { return r < e.rank; }),
            Entry{&type, drawing, rank});
        return true;
    }
    /// Every entry, by rank.
    static const std::vector<Entry>& entries() { return table(); }
    /// The place of `type`'s entry in entries(), or -1 when it has none.
    static int find(const ComponentType& type) {
        const std::vector<Entry>& all = table();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].type == &type) return static_cast<int>(i);
        return -1;
    }

private:
    // Filled during static initialisation, from other source files: made on first use.
    static std::vector<Entry>& table() {
        static std::vector<Entry> all;
        return all;
    }
};

} // namespace engine
