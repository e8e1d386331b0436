#include "rqPack.h"

#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rqEngine.h"
#include "rqFiles.h"
#include "rqUtils.h"

namespace {

// The engine's shutdown releases the archive (rqPackReset(false)).
[[maybe_unused]] const bool kHooked = [] {
    rq::Hooks().packReset = &PackShutdown;
    return true;
}();

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(rq::SystemPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The open archive, mapped read-only: entries decode straight from the page
// cache without an extra copy.
struct Archive {
    std::string name;
    const uint8_t* map = nullptr;
    size_t size = 0;
    uint8_t method = 0;
    std::vector<std::string> names;
    std::vector<rqPackEntry> entries;
    // Name -> first entry of that name; views into `names`, built once the
    // archive is in place so that lookups cost the same in any archive size.
    std::unordered_map<std::string_view, uint32_t> index;

    bool IsOpen() const { return map != nullptr; }

    void BuildIndex() {
        index.clear();
        index.reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            index.emplace(names[i], static_cast<uint32_t>(i));
    }

    void Close() {
        if (map && size > 0)
            ::munmap(const_cast<uint8_t*>(map), size);
        map = nullptr;
        size = 0;
        name.clear();
        method = 0;
        names.clear();
        entries.clear();
        index.clear();
    }
};

struct PackState {
    Archive archive;
    std::string password; // scrambled
    std::unique_ptr<PackStream> lastData;
    std::string fileList;
};

PackState& State() {
    static PackState state;
    return state;
}

const uint8_t kEmptyMap[1] = {0};

bool MapFile(const std::string& path, const uint8_t*& map, size_t& size) {
    int fd = ::open(rq::SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    size = static_cast<size_t>(st.st_size);
    if (size == 0) {
        map = kEmptyMap;
        ::close(fd);
        return true;
    }
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED)
        return false;
    ::madvise(p, size, MADV_SEQUENTIAL);
    map = static_cast<const uint8_t*>(p);
    return true;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads the directory of a mapped archive; false when the header or the
// directory runs past the end of the file.
bool ReadDirectory(Archive& a, size_t headerPos) {
    const uint8_t* m = a.map;
    if (a.size < headerPos + 7)
        return false;
    a.method = m[headerPos];
    uint16_t count = Le16(m + headerPos + 1);
    size_t pos = Le32(m + headerPos + 3);
    a.names.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        if (pos >= a.size)
            return false;
        size_t len = m[pos++];
        if (a.size - pos < len)
            return false;
        std::string name(reinterpret_cast<const char*>(m + pos), len);
        PackScramble(name);
        a.names.push_back(std::move(name));
        pos += len;
    }
    if (a.size - pos < size_t{count} * 12)
        return false;
    a.entries.resize(count);
    for (uint16_t i = 0; i < count; ++i, pos += 12)
        a.entries[i] = {Le32(m + pos), Le32(m + pos + 4), Le32(m + pos + 8)};
    return true;
}

// Largest output a packed stream of this size can honestly produce (zlib tops
// out near 1032:1, LZO1X lower); a directory claiming more gets no more memory.
size_t OutputLimit(const rqPackEntry& e, size_t packedAvail) {
    uint64_t bound = uint64_t{packedAvail} * 1100 + 4096;
    return static_cast<size_t>(e.unpacked < bound ? e.unpacked : bound);
}

std::unique_ptr<PackStream> DecodeEntry(const Archive& a, const rqPackEntry& e) {
    size_t avail = 0;
    if (e.offset < a.size)
        avail = a.size - e.offset;
    size_t packed = e.packed < avail ? e.packed : avail;
    if (a.method != kPackMethodZlib && a.method != kPackMethodLzo)
        return std::make_unique<PackStream>();
    size_t limit = OutputLimit(e, packed);
    std::unique_ptr<uint8_t[]> out(new uint8_t[limit > 0 ? limit : 1]);
    size_t n = packed > 0 ? PackDecode(a.method, a.map + e.offset, packed, out.get(), limit) : 0;
    return std::make_unique<PackStream>(std::move(out), n);
}

std::string LookupKey(const char* name) {
    std::string key = name ? name : "";
    if (key.size() > 255)
        key.resize(255);
    for (char& c : key)
        c = FoldAscii(c);
    return key;
}

int FindEntry(const Archive& a, const std::string& key) {
    auto it = a.index.find(key);
    return it == a.index.end() ? -1 : static_cast<int>(it->second);
}

// Names may not leave the folder they are extracted to.
bool IsSafeRelativeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

bool WriteFileSafely(const std::string& path, const uint8_t* data, size_t size) {
    return rq::WriteFileAtomic(rq::SystemPath(path), data, size);
}

// Extraction decodes the next entry while the previous one is written: two
// buffers, at most one write in flight, so the run costs about as much as
// decoding alone.
class Extractor {
public:
    explicit Extractor(const Archive& a, std::string destDir) : a_(a), dest_(std::move(destDir)) {}
    ~Extractor() { Finish(); }

    void Extract(size_t index, const std::string& outName) {
        if (!IsSafeRelativeName(outName)) {
            rq::Log(rq::LogError, "Archive > Unsafe File Name Skipped: \"" + outName + "\"");
            return;
        }
        const rqPackEntry& e = a_.entries[index];
        size_t avail = e.offset < a_.size ? a_.size - e.offset : 0;
        size_t packed = e.packed < avail ? e.packed : avail;
        size_t limit = OutputLimit(e, packed);
        std::vector<uint8_t>& buf = bufs_[cur_];
        if (buf.size() < limit)
            buf.resize(limit);
        size_t n = 0;
        if (packed > 0)
            n = PackDecode(a_.method, a_.map + e.offset, packed, buf.data(), limit);
        Finish();
        pendingPath_ = dest_ + outName;
        const uint8_t* data = buf.data();
        try {
            pending_ = std::async(std::launch::async, [path = pendingPath_, data, n] {
                return WriteFileSafely(path, data, n);
            });
        } catch (...) {
            if (!WriteFileSafely(pendingPath_, data, n))
                Failed(pendingPath_);
        }
        cur_ ^= 1;
    }

    // Waits for the write in flight and reports a failure.
    void Finish() {
        if (!pending_.valid())
            return;
        if (!pending_.get())
            Failed(pendingPath_);
    }

private:
    static void Failed(const std::string& path) {
        rq::Log(rq::LogError, "Archive > Cannot Write File: \"" + path + "\"");
    }

    const Archive& a_;
    std::string dest_;
    std::vector<uint8_t> bufs_[2];
    int cur_ = 0;
    std::future<bool> pending_;
    std::string pendingPath_;
};

} // namespace

size_t PackStream::Read(void* dst, size_t count) {
    size_t n = size_ - pos_ < count ? size_ - pos_ : count;
    if (n > 0)
        std::memcpy(dst, data_.get() + pos_, n);
    pos_ += n;
    return n;
}

size_t PackDecode(uint8_t method, const uint8_t* packed, size_t packedSize, uint8_t* target,
                  size_t unpackedSize) {
    if (method == kPackMethodZlib) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return 0;
        // Entry sizes are 32-bit, so one call sees the whole input and output.
        const size_t kMax = 0xFFFFFFFFu;
        z.next_in = const_cast<Bytef*>(packed);
        z.avail_in = static_cast<uInt>(packedSize < kMax ? packedSize : kMax);
        z.next_out = target;
        z.avail_out = static_cast<uInt>(unpackedSize < kMax ? unpackedSize : kMax);
        inflate(&z, Z_FINISH);
        size_t n = static_cast<size_t>(z.next_out - target);
        inflateEnd(&z);
        return n;
    }
    if (method == kPackMethodLzo) {
        static const bool ready = lzo_init() == LZO_E_OK;
        if (!ready)
            return 0;
        lzo_uint outLen = unpackedSize;
        lzo1x_decompress_safe(packed, packedSize, target, &outLen, nullptr);
        return outLen <= unpackedSize ? static_cast<size_t>(outLen) : 0;
    }
    return 0;
}

bool PackOpen(const char* archive) {
    PackState& s = State();
    std::string name = archive ? archive : "";
    if (s.archive.IsOpen() && EqualsIgnoreCase(name, s.archive.name))
        return true;
    if (!FileExists(name)) {
        rq::Log(rq::LogError, "Archive > File Not Found: \"" + name + "\"");
        return false;
    }
    s.archive.Close();
    Archive a;
    if (!MapFile(name, a.map, a.size)) {
        rq::Log(rq::LogError, "Archive > File Not Found: \"" + name + "\"");
        return false;
    }
    auto fail = [&](const char* what) {
        a.Close();
        rq::Log(rq::LogError, std::string("Archive > ") + what + ": \"" + name + "\"");
        return false;
    };
    if (a.size < 4 || std::memcmp(a.map, "MPX", 3) != 0)
        return fail("Wrong Format of the File");
    size_t len = a.map[3];
    if (a.size < 4 + len || len != s.password.size() ||
        std::memcmp(a.map + 4, s.password.data(), len) != 0)
        return fail("Invalid Password");
    if (!ReadDirectory(a, 4 + len))
        return fail("Wrong Format of the File");
    a.name = name;
    s.archive = std::move(a);
    a.map = nullptr;
    s.archive.BuildIndex();
    return true;
}

std::unique_ptr<PackStream> PackEntryStream(const char* archive, const char* name,
                                            const rqPackEntry* entry) {
    PackState& s = State();
    if (entry) {
        if (!s.archive.IsOpen())
            return nullptr;
        return DecodeEntry(s.archive, *entry);
    }
    if (!PackOpen(archive))
        return nullptr;
    int i = FindEntry(s.archive, LookupKey(name));
    if (i < 0)
        return std::make_unique<PackStream>();
    return DecodeEntry(s.archive, s.archive.entries[static_cast<size_t>(i)]);
}

void PackShutdown() {
    PackState& s = State();
    s.lastData.reset();
    s.archive.Close();
    s.password.clear();
}

RQ_API uint8_t* rqPackLoadInMem(const char* archive, const char* fileName, uint32_t* size,
                                rqPackEntry* entry) {
    try {
        PackState& s = State();
        if (size)
            *size = 0;
        auto stream = PackEntryStream(archive, fileName, entry);
        s.lastData = std::move(stream);
        if (!s.lastData || s.lastData->Size() == 0)
            return nullptr;
        if (size)
            *size = static_cast<uint32_t>(s.lastData->Size());
        return s.lastData->Data();
    } catch (...) {
        if (size)
            *size = 0;
        return nullptr;
    }
}

RQ_API void rqPackSetPassword(const char* password) {
    try {
        std::string p = password ? password : "";
        // The format stores one length byte: longer passwords are cut, not wrapped.
        if (p.size() > 255)
            p.resize(255);
        PackScramble(p);
        State().password = std::move(p);
    } catch (...) {
    }
}

RQ_API void rqPackExtractFiles(const char* archive, const rqTypedArg* names, int32_t high,
                               const char* destDir) {
    try {
        if (!PackOpen(archive))
            return;
        const Archive& a = State().archive;
        Extractor extractor(a, destDir ? destDir : "");
        if (names && high >= 0) {
            for (int32_t i = 0; i <= high; ++i) {
                const char* text = reinterpret_cast<const char*>(names[i].value);
                std::string wanted = text ? text : "";
                for (size_t e = 0; e < a.names.size(); ++e) {
                    if (EqualsIgnoreCase(a.names[e], wanted)) {
                        extractor.Extract(e, wanted);
                        break;
                    }
                }
            }
        } else {
            for (size_t e = 0; e < a.names.size(); ++e)
                extractor.Extract(e, a.names[e]);
        }
        extractor.Finish();
        rq::Log(rq::LogStep,
                "Archive > Extract File(s) Successful: \"" + std::string(archive) + "\"");
    } catch (...) {
    }
}

RQ_API const char* rqPackGetFileList(const char* archive, int32_t separator) {
    PackState& s = State();
    try {
        s.fileList.clear();
        if (!PackOpen(archive))
            return s.fileList.c_str();
        char sep = static_cast<char>(separator & 0xFF);
        for (size_t i = 0; i < s.archive.names.size(); ++i) {
            if (i > 0)
                s.fileList += sep;
            s.fileList += s.archive.names[i];
        }
    } catch (...) {
        s.fileList.clear();
    }
    return s.fileList.c_str();
}

RQ_API rqBool rqPackFileExists(const char* archive, const char* name, rqPackEntry** entry) {
    try {
        if (entry)
            *entry = nullptr;
        if (!PackOpen(archive))
            return 0;
        Archive& a = State().archive;
        int i = FindEntry(a, LookupKey(name));
        if (i < 0)
            return 0;
        if (entry)
            *entry = &a.entries[static_cast<size_t>(i)];
        return 1;
    } catch (...) {
        return 0;
    }
}

RQ_API void rqPackReset(rqBool dataOnly) {
    try {
        if (dataOnly)
            State().lastData.reset();
        else
            PackShutdown();
    } catch (...) {
    }
}
