#pragma once

#include "engine/scene/FieldType.h"

#include <string>

namespace engine {

/// A sound clip by asset path ("sounds/CrushSound.wav"); the sound system loads and caches it.
struct ClipRef {
    std::string path;
    bool operator==(const ClipRef&) const = default;
    bool empty() const { return path.empty(); }
    /// The clip's name: the file name without folder and extension.
    std::string name() const;
};

template <> struct FieldTypeOf<ClipRef> { static const FieldType* get(); };

} // namespace engine
