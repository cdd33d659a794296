#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"

#include <vector>

namespace engine {

/// Draws a world-space polyline through its positions as one triangle strip, its width going from
/// `startWidth` to `endWidth` along the line.
class LineRenderer final : public Component {
    ENGINE_COMPONENT(LineRenderer)
public:
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor;
    Color endColor;
    int sortingOrder = 0;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    /// Resizes the list; new points are (0, 0, 0).
    void setPositionCount(int n) { positions_.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }
    /// The i-th point (world units); (0, 0, 0) outside the list.
    Vec3 getPosition(int i) const {
        return i >= 0 && i < positionCount() ? positions_[static_cast<std::size_t>(i)] : Vec3{};
    }
    void setPosition(int i, Vec3 p) {
        if (i >= 0 && i < positionCount()) positions_[static_cast<std::size_t>(i)] = p;
    }
    /// Copies as many points as the list holds.
    void setPositions(const std::vector<Vec3>& points);
    const std::vector<Vec3>& positions() const { return positions_; }

    /// Every line renderer of a live scene (of any engine), so that what follows lines need not search
    /// every object for them.
    static const std::vector<LineRenderer*>& live();
    ~LineRenderer() override;
    void OnCreate() override;
    void OnDestroy() override;

private:
    std::vector<Vec3> positions_;
};

} // namespace engine
