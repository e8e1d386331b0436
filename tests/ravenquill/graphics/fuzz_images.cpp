// Arbitrary bytes through every image reader of the texture manager and, as
// one configuration line each, through the console.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TARGA.h"
#include "rqConsole.h"
#include "rqEngine.h"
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

    static rqTexture font{};
    rq::Engine().viewport = rq::Viewport{0, 0, 640, 480};
    rqConsoleCreate(&font, 0, 0xFFFFFF);
    std::string text(reinterpret_cast<const char*>(data), size);
    // Lines that would end the engine or read files stay out.
    if (text.find("quit") == std::string::npos && text.find("exec") == std::string::npos)
        rq::console::Execute(text);
    rq::console::Release();
    return 0;
}
