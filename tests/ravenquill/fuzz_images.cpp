// Arbitrary bytes through every image reader of the texture manager.
#include <cstddef>
#include <cstdint>

#include "rqTextures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rq::Image img;
    rq::DecodePng(data, size, "fuzz.png", img);
    rq::DecodeJpeg(data, size, img);
    rq::DecodeGif(data, size, img);
    rq::DecodeBmp(data, size, img);
    rq::DecodeTga(data, size, img);
    rq::DdsImage dds;
    rq::ParseDds(data, size, dds);
    return 0;
}
