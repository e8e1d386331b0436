// Any bytes through the format registry (.bit, then TGA). Short data is fatal by
// design; the trap turns that report into an exception so the run goes on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dexception.h"
#include "dtexture2d.h"
#include "formats/dbit.h"
#include "formats/dtga.h"
#include "image_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep images small: a header may ask for 4096 x 4096 and then feed runs.
    if (size > (1 << 16))
        return 0;
    TFatalTrap trap;
    try {
        TBytesStream stream(Bytes(data, data + size));
        std::unique_ptr<TTexture2d> image;
        if (LoadTexture2d(&stream, image)) {
            const auto& rgba = dynamic_cast<const TTexture2dRgba&>(*image);
            volatile uint32_t sink = rgba.GetPixel(rgba.Width() - 1, rgba.Height() - 1);
            (void)sink;
        }
    } catch (const EFatalError&) {
    }
    return 0;
}
