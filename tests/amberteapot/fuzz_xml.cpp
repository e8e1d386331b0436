// The XML reader and the sprite-set reader on top of it, over any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SpriteManager.h"
#include "fake_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fresh record per input so logs and pack entries from earlier runs do not leak in.
    fake::Reset();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    amber::rqXMLParser xml;
    const int32_t consumed = xml.Parse(text, 0);
    // Parse must report a non-negative count no larger than the input, whatever the bytes.
    if (consumed < 0 || size_t(consumed) > size)
        __builtin_trap();
    for (const amber::rqXMLAttrib& a : xml.attribs)
        (void)xml.GetAttribByNameInt(a.name);
    // The stored counts must agree with the vectors, including when the attribute cap or depth cap
    // has cut the document short.
    if (xml.attribs.size() != xml.attribCount || xml.children.size() != xml.childCount)
        __builtin_trap();
    for (size_t i = 0; i < xml.childCount; ++i) {
        amber::TSpriteAnimationSet set;
        // Each child is read as a sprite set; any animation must then hold exactly FrameCount
        // frames, with DefaultFrame in range when there are frames.
        set.LoadFromXML(*xml.GetChildById(i));
        for (int32_t k = 0; k < set.Animations.Count(); ++k) {
            auto* a = static_cast<amber::TSpriteAnimation*>(set.Animations.At(k));
            if (a->FrameCount != a->Frames.size())
                __builtin_trap();
            if (a->FrameCount && a->DefaultFrame >= a->FrameCount)
                __builtin_trap();
        }
    }
    return 0;
}
