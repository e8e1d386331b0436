#include "TARGA.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "rqTextures.h"

namespace rq {
namespace {

// A bounds-checked cursor over the file's bytes.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool Take(void* dst, size_t n) {
        if (n > left)
            return false;
        std::memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool Skip(size_t n) {
        if (n > left)
            return false;
        p += n;
        left -= n;
        return true;
    }
    const uint8_t* Need(size_t n) {
        if (n > left)
            return nullptr;
        const uint8_t* at = p;
        p += n;
        left -= n;
        return at;
    }
};

inline void From16(const uint8_t* src, uint8_t* dst) {
    const unsigned v = src[0] | (src[1] << 8);
    dst[0] = static_cast<uint8_t>((v & 31) * 8);
    dst[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
    dst[2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
}

// Writes `count` pixels of `inBytes` source bytes each into out (outBytes per
// pixel) through `convert`; raw or run-length coded.
template <typename Convert>
bool DecodePixels(Reader& r, bool rle, size_t pixels, size_t inBytes, size_t outBytes, uint8_t* out,
                  Convert convert) {
    if (!rle) {
        const uint8_t* src = r.Need(pixels * inBytes);
        if (!src)
            return false;
        for (size_t i = 0; i < pixels; ++i) {
            if (!convert(src + i * inBytes, out + i * outBytes))
                return false;
        }
        return true;
    }
    size_t done = 0;
    while (done < pixels) {
        uint8_t h;
        if (!r.Take(&h, 1))
            return false;
        size_t count = (h & 0x7Fu) + 1;
        // A packet that would run past the image is cut at its end.
        const size_t room = pixels - done;
        if (h & 0x80) {
            const uint8_t* src = r.Need(inBytes);
            if (!src)
                return false;
            uint8_t value[4];
            if (!convert(src, value))
                return false;
            for (size_t i = 0; i < count && i < room; ++i)
                std::memcpy(out + (done + i) * outBytes, value, outBytes);
        } else {
            // Values are read one by one up to the image's end; those past it
            // are never read, so a file may end there.
            const size_t take = count < room ? count : room;
            const uint8_t* src = r.Need(take * inBytes);
            if (!src)
                return false;
            for (size_t i = 0; i < take; ++i)
                if (!convert(src + i * inBytes, out + (done + i) * outBytes))
                    return false;
        }
        done += count < room ? count : room;
    }
    return true;
}

// How many pixels (up to `wanted`) the run-length packets in data give, each
// whole: a packet cut off by the end of the data gives none. Nothing is
// written; a run of 128 costs 1 + inBytes bytes, so this is quick.
size_t RunLengthPixels(const uint8_t* data, size_t size, size_t inBytes, size_t wanted) {
    size_t done = 0, at = 0;
    while (done < wanted && at < size) {
        const uint8_t h = data[at++];
        const size_t count = (h & 0x7Fu) + 1;
        const size_t bytes = (h & 0x80) ? inBytes : count * inBytes;
        // A raw packet past the image is read only up to the image's end.
        const size_t needed = (h & 0x80) ? bytes : std::min(count, wanted - done) * inBytes;
        if (needed > size - at)
            break;
        at += std::min(bytes, size - at);
        done += std::min(count, wanted - done);
    }
    return done;
}

} // namespace

bool TgaDecode(const uint8_t* data, size_t size, TgaImage& out) {
    out.pixels.clear();
    Reader r{data, size};
    TgaHeader& h = out.header;
    if (!r.Take(&h, sizeof h))
        return false;
    if (!r.Skip(h.idLength))
        return false;

    const uint8_t type = h.imageType;
    const bool mapped = type == 1 || type == 9;
    std::vector<uint8_t> map;
    if (mapped) {
        if (h.colorMapType != 1 || h.colorMapEntrySize != 24)
            return false;
        const uint8_t* m = r.Need(size_t{h.colorMapLength} * 3);
        if (!m)
            return false;
        map.assign(m, m + size_t{h.colorMapLength} * 3);
    } else if (h.colorMapType == 1) {
        // A map in a true-colour or grey image carries nothing we use.
        if (!r.Skip((size_t{h.colorMapLength} * h.colorMapEntrySize + 7) / 8))
            return false;
    }

    const size_t w = h.width, hgt = h.height, pixels = w * hgt;
    const bool rle = type >= 9;
    const uint8_t base = rle ? static_cast<uint8_t>(type - 8) : type;
    if (base != 1 && base != 2 && base != 3)
        return false;
    // An image without pixels has nothing to upload, and one larger than a
    // texture can be is refused before its pixels are allocated.
    if (w == 0 || hgt == 0 || w > kMaxTextureSide || hgt > kMaxTextureSide)
        return false;

    // The pixels must be able to come from the bytes left: raw data holds
    // every pixel, and the run-length packets present are counted before
    // anything is allocated for what they give.
    const size_t inBytes = (h.pixelDepth + 7u) / 8u;
    if (inBytes == 0)
        return false;
    if (rle ? RunLengthPixels(r.p, r.left, inBytes, pixels) < pixels : pixels > r.left / inBytes)
        return false;

    std::vector<uint8_t> buf;
    size_t outBytes = 3;
    bool ok = false;
    auto copy3 = [](const uint8_t* s, uint8_t* d) {
        std::memcpy(d, s, 3);
        return true;
    };
    auto copy4 = [](const uint8_t* s, uint8_t* d) {
        std::memcpy(d, s, 4);
        return true;
    };
    auto conv16 = [](const uint8_t* s, uint8_t* d) {
        From16(s, d);
        return true;
    };
    auto grey = [](const uint8_t* s, uint8_t* d) {
        d[0] = d[1] = d[2] = s[0];
        return true;
    };
    auto index = [&map](const uint8_t* s, uint8_t* d) {
        const size_t at = size_t{s[0]} * 3;
        if (at + 3 > map.size())
            return false;
        std::memcpy(d, map.data() + at, 3);
        return true;
    };
    switch (h.pixelDepth) {
    case 32:
        if (base != 2)
            return false;
        outBytes = 4;
        buf.resize(pixels * 4);
        ok = DecodePixels(r, rle, pixels, 4, 4, buf.data(), copy4);
        break;
    case 24:
        if (base != 2)
            return false;
        buf.resize(pixels * 3);
        ok = DecodePixels(r, rle, pixels, 3, 3, buf.data(), copy3);
        break;
    case 16:
        if (base != 2)
            return false;
        buf.resize(pixels * 3);
        ok = DecodePixels(r, rle, pixels, 2, 3, buf.data(), conv16);
        break;
    case 8:
        buf.resize(pixels * 3);
        if (base == 1)
            ok = DecodePixels(r, rle, pixels, 1, 3, buf.data(), index);
        else if (base == 3)
            ok = DecodePixels(r, rle, pixels, 1, 3, buf.data(), grey);
        else
            return false; // 8-bit true colour has no decoding
        break;
    default:
        return false;
    }
    if (!ok)
        return false;
    h.pixelDepth = static_cast<uint8_t>(outBytes * 8);

    // Stored bottom row first.
    const size_t row = w * outBytes;
    std::vector<uint8_t> tmp(row);
    for (size_t i = 0; i < hgt / 2; ++i) {
        uint8_t* a = buf.data() + i * row;
        uint8_t* b = buf.data() + (hgt - 1 - i) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    out.pixels = std::move(buf);
    return true;
}

bool TgaRead(const char* archive, const char* fileName, TgaImage& out) {
    std::vector<uint8_t> bytes;
    if (!ReadTextureSource(archive, fileName, bytes))
        throw std::runtime_error("no source");
    if (bytes.empty())
        return false;
    return TgaDecode(bytes.data(), bytes.size(), out);
}

} // namespace rq
