/*
 * Decides which page a release lands on and how far the row moves per frame; both functions are
 * stateless.
 */
#include "engine/ui/PageSnap.h"

#include <algorithm>
#include <cmath>

namespace Engine::PageSnap {

int PageAfterRelease(float offset, float flick, int page, int pageCount, float viewWidth) {
    if (!std::isfinite(offset) || !std::isfinite(flick)) return page;
    // An offset of 60 and a flick of 100 make 110, past the threshold of 100 for a width of 400.
    offset += kFlickWeight * flick;
    if (offset < -kPageThreshold * viewWidth && page > 0) return page - 1;
    if (offset > kPageThreshold * viewWidth && page < pageCount - 1) return page + 1;
    return page;
}

float Step(float offset, float dt, bool instant, float rate) {
    if (instant) return offset;
    // Written as a negation so that a NaN dt gives no move too.
    if (!(dt > 0) || !std::isfinite(offset)) return 0;
    return offset * std::min(1.0f, dt * rate);
}

}  // namespace Engine::PageSnap
