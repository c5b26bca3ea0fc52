/*
 * Clamps the two sides of an editor size independently, in logical units, after converting the
 * pixel limit with the zoom.
 */
#include "plugin/editor_size.h"

#include <algorithm>
#include <cmath>

namespace zel {
namespace {

float fitSide(float side, float minimum, double zoom, int maxPixels) {
    // At zoom 2 the limit of 16384 pixels is 8192 logical units; a zoom of zero or below is not
    // divided by.
    const double most = zoom > 0.0 ? static_cast<double>(maxPixels) / zoom : static_cast<double>(maxPixels);
    const double wanted = std::isnan(side) ? static_cast<double>(minimum) : static_cast<double>(side);
    return static_cast<float>(std::min(std::max(wanted, static_cast<double>(minimum)), most));
}

} // namespace

EditorSize fitEditorSize(EditorSize size, EditorSize minimum, double zoom, int maxPixels) {
    return {fitSide(size.w, minimum.w, zoom, maxPixels), fitSide(size.h, minimum.h, zoom, maxPixels)};
}

} // namespace zel
