// One image asset centred on the sprite's origin.
#pragma once

#include <string>

#include "display/display.h"

namespace common {

class Centered : public display::Sprite {
public:
    void init(const std::string& path, bool centerHorizontally = true,
              bool centerVertically = true);
    std::shared_ptr<display::Bitmap> bitmap;
};

} // namespace common
