#include "common/Centered.h"

#include "display/assets.h"
#include "display/bitmapdata.h"

namespace common {

void Centered::init(const std::string& path, bool centerHorizontally, bool centerVertically) {
    // All sprites of one path share one image through the asset cache.
    bitmap = std::make_shared<display::Bitmap>(display::Assets::getBitmapData(path), false);
    bitmap->setX(centerHorizontally ? -bitmap->width() * 0.5 : 0);
    bitmap->setY(centerVertically ? -bitmap->height() * 0.5 : 0);
    addChild(bitmap);
}

} // namespace common
