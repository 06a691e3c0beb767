#pragma once
// Every drawing records the rectangle it changed in its bitmap's list, so
// that an update of a shown window sends only what changed; the list
// records nothing while the window is hidden.

#include "graphics/raster/raster.h"

namespace graphics {

inline void recordChangedArea(BitmapRecord* bitmap, const ScreenRect& area) {
    ModifiedRectangleRecord record{bitmap, area};
    rasterCall(record);
}

}  // namespace graphics
