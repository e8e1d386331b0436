#include "rqPack.h"

#include <lzo/lzo1x.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "regular_file.h"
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

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads up to n bytes at offset; fewer only at the end of the file or on an
// error.
size_t ReadAt(int fd, uint64_t offset, void* dst, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, static_cast<uint8_t*>(dst) + got, n - got,
                            static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// The open archive: its file, its size when it was opened and its directory.
struct Archive {
    std::string name;
    int fd = -1;
    uint64_t size = 0;
    uint8_t method = 0;
    std::vector<std::string> names;
    std::vector<rqPackEntry> entries;
    // Name -> first entry of that name; views into `names`, built once the
    // archive is in place so that lookups cost the same in any archive size.
    std::unordered_map<std::string_view, uint32_t> index;

    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    Archive(Archive&& o) noexcept { *this = std::move(o); }
    Archive& operator=(Archive&& o) noexcept {
        if (this != &o) {
            Close();
            name = std::move(o.name);
            fd = std::exchange(o.fd, -1);
            size = o.size;
            method = o.method;
            names = std::move(o.names);
            entries = std::move(o.entries);
            index.clear();
            o.Close();
        }
        return *this;
    }
    ~Archive() { Close(); }

    bool IsOpen() const { return fd >= 0; }

    void BuildIndex() {
        index.clear();
        index.reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            index.emplace(names[i], static_cast<uint32_t>(i));
    }

    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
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

// Sequential reads through a small buffer, for the directory.
class DirectoryReader {
public:
    DirectoryReader(int fd, uint64_t pos, uint64_t end) : fd_(fd), pos_(pos), end_(end) {}
    bool Read(void* dst, size_t n) {
        auto* out = static_cast<uint8_t*>(dst);
        while (n > 0) {
            if (at_ == len_ && !Fill())
                return false;
            size_t k = std::min(n, len_ - at_);
            std::memcpy(out, buf_ + at_, k);
            at_ += k;
            out += k;
            n -= k;
        }
        return true;
    }

private:
    bool Fill() {
        if (pos_ >= end_)
            return false;
        len_ = ReadAt(fd_, pos_, buf_,
                      static_cast<size_t>(std::min<uint64_t>(sizeof buf_, end_ - pos_)));
        pos_ += len_;
        at_ = 0;
        return len_ > 0;
    }
    int fd_;
    uint64_t pos_, end_;
    uint8_t buf_[65536];
    size_t at_ = 0, len_ = 0;
};

// Reads the directory; false when the header or the directory runs past the
// end of the file.
bool ReadDirectory(Archive& a, size_t headerPos) {
    uint8_t h[7];
    if (ReadAt(a.fd, headerPos, h, 7) != 7)
        return false;
    a.method = h[0];
    const uint16_t count = Le16(h + 1);
    auto reader = std::make_unique<DirectoryReader>(a.fd, Le32(h + 3), a.size);
    a.names.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t len = 0;
        if (!reader->Read(&len, 1))
            return false;
        std::string name(len, '\0');
        if (!reader->Read(name.data(), len))
            return false;
        PackScramble(name);
        a.names.push_back(std::move(name));
    }
    a.entries.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t r[12];
        if (!reader->Read(r, 12))
            return false;
        a.entries[i] = {Le32(r), Le32(r + 4), Le32(r + 8)};
    }
    return true;
}

void LogReadError(const Archive& a) {
    rq::Log(rq::LogError, "Archive > Read Error: \"" + a.name + "\"");
}

// Where decoded bytes go: space is asked for, filled and committed piece by
// piece, so a decoder never holds more than its chunks.
class Output {
public:
    virtual ~Output() = default;
    // Writable space for up to `want` bytes (at least one); *got says how much.
    virtual uint8_t* Space(size_t want, size_t* got) = 0;
    // One contiguous block of exactly `bytes` (LZO1X decodes in one piece).
    virtual uint8_t* Block(size_t bytes) = 0;
    // The first n bytes of the last space or block are filled.
    virtual bool Commit(size_t n) = 0;
};

// A reusable byte buffer that is never zero-filled.
class Scratch {
public:
    uint8_t* Get(size_t n) {
        if (n > cap_) {
            data_.reset(new uint8_t[n]);
            cap_ = n;
        }
        return data_.get();
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t cap_ = 0;
};

// Output to a file written through AtomicFile.
class FileOutput : public Output {
public:
    FileOutput(rq::AtomicFile& file, Scratch& scratch, size_t chunk)
        : file_(file), scratch_(scratch), chunk_(chunk) {}
    uint8_t* Space(size_t want, size_t* got) override {
        *got = std::min(want, chunk_);
        return last_ = scratch_.Get(*got);
    }
    uint8_t* Block(size_t bytes) override { return last_ = scratch_.Get(bytes); }
    bool Commit(size_t n) override {
        if (n > 0 && !file_.Write(last_, n))
            failed_ = true;
        return !failed_;
    }
    bool Failed() const { return failed_; }

private:
    rq::AtomicFile& file_;
    Scratch& scratch_;
    size_t chunk_;
    uint8_t* last_ = nullptr;
    bool failed_ = false;
};

// Output to one block of memory that grows with what arrives (up to the
// declared size), never to what a header claims up front.
class MemoryOutput : public Output {
public:
    explicit MemoryOutput(size_t expected) : hint_(expected) {}
    uint8_t* Space(size_t want, size_t* got) override {
        if (cap_ - size_ < 1 || cap_ == 0)
            Grow(size_ + std::min(want, std::max<size_t>(hint_, 65536)));
        *got = std::min(want, cap_ - size_);
        return data_.get() + size_;
    }
    uint8_t* Block(size_t bytes) override {
        size_ = 0;
        Grow(bytes);
        return data_.get();
    }
    bool Commit(size_t n) override {
        size_ += n;
        return true;
    }
    std::unique_ptr<PackStream> Take() {
        return std::make_unique<PackStream>(std::move(data_), size_);
    }

private:
    void Grow(size_t need) {
        if (need <= cap_)
            return;
        size_t cap = std::max(need, cap_ + cap_ / 2);
        void* p = std::realloc(data_.get(), cap > 0 ? cap : 1);
        if (!p)
            throw std::bad_alloc();
        (void)data_.release();
        data_.reset(static_cast<uint8_t*>(p));
        cap_ = cap;
    }
    PackStream::Bytes data_;
    size_t hint_;
    size_t size_ = 0, cap_ = 0;
};

enum class Decoded { Complete, Short };

// Decodes entries of the open archive: packed bytes are read in chunks with
// positioned reads, output goes to an Output, never past an entry's unpacked
// size. The zlib state and the buffers are reused from entry to entry.
class EntryDecoder {
public:
    static constexpr size_t kInChunk = 1 << 20;
    static constexpr size_t kOutChunk = 4 << 20;

    EntryDecoder() = default;
    EntryDecoder(const EntryDecoder&) = delete;
    EntryDecoder& operator=(const EntryDecoder&) = delete;
    ~EntryDecoder() {
        if (zReady_)
            inflateEnd(&z_);
    }

    // Complete when the output holds the entry's whole unpacked size (or,
    // for unknown methods, nothing, as the format wants).
    Decoded Decode(const Archive& a, const rqPackEntry& e, Output& out) {
        if (a.method != kPackMethodZlib && a.method != kPackMethodLzo)
            return Decoded::Complete;
        if (e.unpacked == 0)
            return Decoded::Complete;
        // Bytes past the end of the file (as it was opened) are not there.
        const uint64_t avail = e.offset < a.size ? a.size - e.offset : 0;
        const uint64_t packed = std::min<uint64_t>(e.packed, avail);
        return a.method == kPackMethodZlib ? Inflate(a, e, packed, out) : Lzo(a, e, packed, out);
    }

private:
    // Packed input for zlib, a chunk at a time; false when none is left.
    struct Input {
        uint8_t* buffer;
        uint64_t pos, left;
    };
    bool Feed(const Archive& a, Input& in) {
        if (z_.avail_in > 0)
            return true;
        if (in.left == 0)
            return false;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(in.left, kInChunk));
        const size_t got = ReadAt(a.fd, in.pos, in.buffer, want);
        if (got < want)
            LogReadError(a);
        in.pos += got;
        in.left = got < want ? 0 : in.left - got;
        z_.next_in = in.buffer;
        z_.avail_in = static_cast<uInt>(got);
        return got > 0;
    }

    Decoded Inflate(const Archive& a, const rqPackEntry& e, uint64_t packed, Output& out) {
        if (!zReady_) {
            z_ = z_stream{};
            if (inflateInit(&z_) != Z_OK)
                return Decoded::Short;
            zReady_ = true;
        } else {
            inflateReset(&z_);
        }
        Input in{in_.Get(static_cast<size_t>(std::min<uint64_t>(packed, kInChunk)) + 1), e.offset,
                 packed};
        z_.avail_in = 0;
        uint64_t produced = 0;
        while (produced < e.unpacked) {
            const bool more = Feed(a, in);
            size_t room = 0;
            uint8_t* space = out.Space(
                static_cast<size_t>(std::min<uint64_t>(e.unpacked - produced, kOutChunk)), &room);
            z_.next_out = space;
            z_.avail_out = static_cast<uInt>(room);
            const int r = inflate(&z_, Z_NO_FLUSH);
            const size_t n = room - z_.avail_out;
            produced += n;
            if (!out.Commit(n))
                return Decoded::Short;
            if (r == Z_STREAM_END)
                return produced == e.unpacked ? Decoded::Complete : Decoded::Short;
            if (r != Z_OK && r != Z_BUF_ERROR)
                return Decoded::Short; // damage: what decoded before it stays
            if (n == 0 && !more)
                return Decoded::Short; // the data ended early
        }
        // Every declared byte is out; the stream's end (and its checksum)
        // tells whether they were the right ones. Output past the declared
        // size is decoded into scratch and dropped.
        uint8_t sink[4096];
        for (;;) {
            const bool more = Feed(a, in);
            z_.next_out = sink;
            z_.avail_out = sizeof sink;
            const int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END)
                return Decoded::Complete;
            if ((r != Z_OK && r != Z_BUF_ERROR) || (z_.avail_out == sizeof sink && !more))
                return Decoded::Short;
        }
    }

    Decoded Lzo(const Archive& a, const rqPackEntry& e, uint64_t packed, Output& out) {
        static const bool ready = lzo_init() == LZO_E_OK;
        if (!ready || packed == 0)
            return Decoded::Short;
        uint8_t* in = in_.Get(static_cast<size_t>(packed));
        size_t got = ReadAt(a.fd, e.offset, in, static_cast<size_t>(packed));
        if (got < packed)
            LogReadError(a);
        if (got == 0)
            return Decoded::Short;
        // LZO1X decodes into one block. Its size starts from what the packed
        // bytes suggest and grows only while the data really yields more,
        // never past what they could (a byte stands for at most 255).
        const uint64_t ceiling = std::min<uint64_t>(e.unpacked, uint64_t{got} * 256 + 4096);
        uint64_t cap = std::min<uint64_t>(ceiling, std::max<uint64_t>(uint64_t{got} * 8, 1 << 20));
        for (;;) {
            uint8_t* block = out.Block(static_cast<size_t>(cap));
            lzo_uint len = static_cast<lzo_uint>(cap);
            int r = lzo1x_decompress_safe(in, got, block, &len, nullptr);
            if (r == LZO_E_OUTPUT_OVERRUN && cap < ceiling) {
                cap = std::min<uint64_t>(ceiling, cap * 4);
                continue;
            }
            size_t n = std::min<size_t>(len, static_cast<size_t>(cap));
            if (!out.Commit(n))
                return Decoded::Short;
            return n == e.unpacked ? Decoded::Complete : Decoded::Short;
        }
    }

    z_stream z_{};
    bool zReady_ = false;
    Scratch in_;
};

std::unique_ptr<PackStream> DecodeEntry(const Archive& a, const rqPackEntry& e) {
    MemoryOutput out(static_cast<size_t>(std::min<uint64_t>(e.unpacked, EntryDecoder::kOutChunk)));
    EntryDecoder decoder;
    // A damaged entry yields what decoded before the damage.
    decoder.Decode(a, e, out);
    return out.Take();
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

// Extraction, one entry after another on the caller's thread: each decodes
// in chunks straight into a temporary file beside its target. The files are
// made durable together (safe_write::Batch): synced in one pass once their
// writes are issued, then renamed over their targets, each folder synced
// once. A target is only replaced by a whole entry, so after a crash every
// file is whole, old or new.
class Extractor {
public:
    Extractor(const Archive& a, std::string destDir)
        : a_(a), dest_(std::move(destDir)), batch_(&Extractor::NotPutInPlace) {}

    void Extract(size_t index, const std::string& outName) {
        if (!IsSafeRelativeName(outName)) {
            rq::Log(rq::LogError, "Archive > Unsafe File Name Skipped: \"" + outName + "\"");
            return;
        }
        const std::string path = dest_ + outName;
        rq::AtomicFile* file = batch_.Begin(rq::SystemPath(path), path);
        if (!file) {
            Failed("Cannot Write File", path);
            return;
        }
        FileOutput out(*file, scratch_, EntryDecoder::kOutChunk);
        Decoded result;
        try {
            result = decoder_.Decode(a_, a_.entries[index], out);
        } catch (const std::bad_alloc&) {
            result = Decoded::Short;
        }
        // An entry that did not arrive whole is dropped with its temporary.
        batch_.End(!out.Failed() && result == Decoded::Complete);
        if (out.Failed())
            Failed("Cannot Write File", path);
        else if (result != Decoded::Complete)
            Failed("Cannot Extract File", path);
    }

    // Makes every extracted file durable and puts it in place.
    void Finish() { batch_.Finish(); }

private:
    static void Failed(const char* what, const std::string& path) {
        rq::Log(rq::LogError, std::string("Archive > ") + what + ": \"" + path + "\"");
    }
    // A whole entry that could not be synced or renamed into place.
    static void NotPutInPlace(const std::string& path, safe_write::Step, int) {
        Failed("Cannot Write File", path);
    }

    const Archive& a_;
    std::string dest_;
    EntryDecoder decoder_;
    Scratch scratch_;
    safe_write::Batch batch_;
};

} // namespace

size_t PackStream::Read(void* dst, size_t count) {
    size_t n = size_ - pos_ < count ? size_ - pos_ : count;
    if (n > 0)
        std::memcpy(dst, data_.get() + pos_, n);
    pos_ += n;
    return n;
}

void PackStream::Free::operator()(uint8_t* p) const {
    std::free(p);
}

bool PackOpen(const char* archive) {
    PackState& s = State();
    std::string name = archive ? archive : "";
    if (s.archive.IsOpen() && EqualsIgnoreCase(name, s.archive.name))
        return true;
    // Only a regular file is opened: a FIFO or a device is not found, like a
    // folder, and never blocks the game. The archive open before stays open.
    const int fd = regular_file::OpenRead(rq::SystemPath(name));
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        rq::Log(rq::LogError, "Archive > File Not Found: \"" + name + "\"");
        return false;
    }
    s.archive.Close();
    Archive a;
    a.fd = fd;
    a.size = static_cast<uint64_t>(st.st_size);
    auto fail = [&](const char* what) {
        a.Close();
        rq::Log(rq::LogError, std::string("Archive > ") + what + ": \"" + name + "\"");
        return false;
    };
    uint8_t head[4 + 255];
    const size_t got = ReadAt(a.fd, 0, head, sizeof head);
    if (got < 4 || std::memcmp(head, "MPX", 3) != 0)
        return fail("Wrong Format of the File");
    const size_t len = head[3];
    if (got < 4 + len || len != s.password.size() ||
        std::memcmp(head + 4, s.password.data(), len) != 0)
        return fail("Invalid Password");
    if (!ReadDirectory(a, 4 + len))
        return fail("Wrong Format of the File");
    a.name = name;
    s.archive = std::move(a);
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
