/*
 * Lays out a pack archive in memory and then writes it. The header holds the "MPX" tag, the
 * password passed through PackScramble, the method byte, a 16-bit entry count and a 32-bit
 * directory offset. Each entry's compressed bytes follow, then the directory. The directory holds
 * every name in input order, followed by one offset, packed size and unpacked size per entry, with
 * all integers little-endian. Build fills a buffer that Write then stores through a temporary
 * file.
 */
#include "mpxwriter.h"

#include <lzo/lzo1x.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../../ravenquill/rqPack.h"

namespace mpx {
namespace {

void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
// Little-endian: 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void PutScrambled(std::vector<uint8_t>& v, std::string text) {
    PackScramble(text);
    // The length byte is taken after scrambling, so it matches the bytes that follow it.
    v.push_back(static_cast<uint8_t>(text.size()));
    v.insert(v.end(), text.begin(), text.end());
}

bool Fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

bool Compress(uint8_t method, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    if (method == kPackMethodZlib) {
        uLongf len = compressBound(static_cast<uLong>(in.size()));
        out.resize(len);
        if (compress2(out.data(), &len, in.data(), static_cast<uLong>(in.size()),
                      Z_DEFAULT_COMPRESSION) != Z_OK)
            return false;
        out.resize(len);
        return true;
    }
    if (method == kPackMethodLzo) {
        // This is a function-local static, so lzo_init runs once, on the first LZO entry, and its
        // result is reused after that.
        static const bool ready = lzo_init() == LZO_E_OK;
        if (!ready)
            return false;
        std::unique_ptr<uint8_t[]> work(new uint8_t[LZO1X_1_MEM_COMPRESS]);
        // The buffer leaves room for input that does not shrink: 1600 bytes get a 1767-byte
        // buffer, which is then cut to the real length.
        out.resize(in.size() + in.size() / 16 + 64 + 3);
        lzo_uint len = out.size();
        if (lzo1x_1_compress(in.data(), in.size(), out.data(), &len, work.get()) != LZO_E_OK)
            return false;
        out.resize(len);
        return true;
    }
    out = in;
    return true;
}

} // namespace

bool Build(const std::vector<Input>& inputs, uint8_t method, const std::string& password,
           std::vector<uint8_t>& out, std::string* error) {
    if (inputs.size() > 0xFFFF)
        return Fail(error, "too many entries (at most 65535)");
    for (const Input& in : inputs) {
        if (in.name.size() > 255)
            return Fail(error, "name longer than 255 bytes: " + in.name);
        if (in.data.size() > 0xFFFFFFFFu)
            return Fail(error, "entry too large: " + in.name);
    }
    out.clear();
    out.reserve(16 + password.size());
    for (char c : std::string("MPX"))
        out.push_back(static_cast<uint8_t>(c));
    PutScrambled(out, password.size() > 255 ? password.substr(0, 255) : password);
    out.push_back(method);
    Put16(out, static_cast<uint16_t>(inputs.size()));
    // The directory offset is not known until all entries are placed, so this spot is zeroed now
    // and patched by Set32 below.
    size_t dirField = out.size();
    Put32(out, 0);

    std::vector<rqPackEntry> entries;
    std::vector<uint8_t> packed;
    for (const Input& in : inputs) {
        if (!Compress(method, in.data, packed))
            return Fail(error, "cannot compress " + in.name);
        // Keeps every stored offset and size within 32 bits, and is checked before the entry is
        // appended.
        if (out.size() + packed.size() > 0xFFFFFFFFu)
            return Fail(error, "archive beyond 4 GB");
        entries.push_back({static_cast<uint32_t>(out.size()), static_cast<uint32_t>(packed.size()),
                           static_cast<uint32_t>(in.data.size())});
        out.insert(out.end(), packed.begin(), packed.end());
    }
    Set32(out, dirField, static_cast<uint32_t>(out.size()));
    for (const Input& in : inputs)
        PutScrambled(out, in.name);
    for (const rqPackEntry& e : entries) {
        Put32(out, e.offset);
        Put32(out, e.packed);
        Put32(out, e.unpacked);
    }
    return true;
}

bool Write(const std::string& path, const std::vector<Input>& inputs, uint8_t method,
           const std::string& password, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Build(inputs, method, password, bytes, error))
        return false;
    std::string tmp = path + ".XXXXXX";
    // mkstemp replaces the X's with a unique suffix in the target's folder and creates the file
    // with mode 0600, hence the fchmod to 0644.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return Fail(error, "cannot create " + tmp);
    ::fchmod(fd, 0644);
    size_t done = 0;
    bool ok = true;
    // write may store fewer bytes than asked, so the loop resumes at done. A result of zero or
    // less ends the loop as a failure.
    while (ok && done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0)
            ok = false;
        else
            done += static_cast<size_t>(w);
    }
    // The close is checked as well, because a write error can surface only there.
    if (::close(fd) != 0)
        ok = false;
    // rename replaces path in one step, so readers see either the old file or the complete new
    // one.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return Fail(error, "cannot write " + path);
    }
    return true;
}

} // namespace mpx
