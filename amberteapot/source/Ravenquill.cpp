/*
 * Provides the engine's helper layer: a pointer list that grows in blocks, file access, an XML
 * reader, bitmap fonts, random numbers and text conversions. An rqFile holds either a memory
 * buffer from a package (data) or an open descriptor (handle). FileOpen picks the source from
 * archive, FileRead and FileClose branch the same way, and open failures are logged under the
 * file's owner and then reset the file. LoadFromFile reads a whole file and hands it to
 * ParseElement, which builds the node tree without recursion. FontLoad reads a four-byte header
 * followed by one glyph record per character, and FontDraw and FontTextWidth walk those glyphs
 * with the same advance rule.
 */
#include "Ravenquill.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "regular_file.h"

namespace amber {

// ---------------------------------------------------------------------------
// rqArray

namespace {
void LogOutOfBounds() {
    // GetItem and Delete report a bad index here and then return without touching the list.
    rqLogAdd("Array > Index out of bounds!", 2);
}
} // namespace

int32_t rqArray::Add(TObject* item) {
    // A zero step would break the modulo below, so it is treated as 1.
    if (step == 0)
        step = 1;
    // Storage grows by step slots whenever count reaches a multiple of step, so its size is always
    // count rounded up to a multiple of step. For example, with step 4 the first Add makes 4 slots
    // and the fifth makes 8.
    if (count % step == 0)
        items.resize(static_cast<size_t>(count) + step);
    items[static_cast<size_t>(count)] = item;
    // Returns the new item's index, which is the count before the add.
    return count++;
}

TObject* rqArray::GetItem(int32_t index) const {
    if (index < 0 || index >= count) {
        LogOutOfBounds();
        return nullptr;
    }
    return items[static_cast<size_t>(index)];
}

int32_t rqArray::IndexOf(const TObject* item) const {
    for (int32_t i = 0; i < count; ++i)
        if (items[static_cast<size_t>(i)] == item)
            return i;
    return -1;
}

void rqArray::Delete(int32_t index) {
    if (index < 0 || index >= count) {
        LogOutOfBounds();
        return;
    }
    // Later items move down one place, keeping their order.
    std::move(items.begin() + index + 1, items.begin() + count, items.begin() + index);
    --count;
    // This mirrors Add: with step 4, going from 5 items to 4 shrinks the storage from 8 slots to
    // 4.
    if (count % step == 0)
        items.resize(items.size() - step);
}

void rqArray::Clear(bool freeItems) {
    if (freeItems) {
        // Destroying an item may not touch this list, so take them out first.
        std::vector<TObject*> doomed(items.begin(), items.begin() + count);
        items.clear();
        count = 0;
        // Items are deleted in the reverse of their order in the list.
        for (size_t i = doomed.size(); i-- > 0;)
            delete doomed[i];
    }
    items.clear();
    items.shrink_to_fit();
    count = 0;
}

// ---------------------------------------------------------------------------
// Files

void LogTagged(uint8_t level, const char* format, const std::string& owner,
               std::initializer_list<const char*> names) {
    // The owner always fills the first slot and at most three names follow; extra names are
    // dropped.
    rqTypedArg args[4];
    int32_t n = 0;
    args[n++] = {reinterpret_cast<intptr_t>(owner.c_str()), kArgCountedText};
    for (const char* name : names) {
        if (n == 4)
            break;
        args[n++] = {reinterpret_cast<intptr_t>(name ? name : ""), kArgText};
    }
    rqLogAddEx(format, args, n - 1, level);
}

namespace {

void ResetFile(rqFile& file) {
    file.data = nullptr;
    file.handle = -1;
    file.position = 0;
    file.size = 0;
}

void FileFailure(rqFile& file, const char* format, std::initializer_list<const char*> names) {
    // A file with no owner fails without writing to the log.
    if (!file.owner.empty())
        LogTagged(2, format, file.owner, names);
    ResetFile(file);
}

} // namespace

std::string SystemPath(std::string_view path) {
    std::string p(path);
    // Game paths are written with backslashes and are turned into slash paths for the system
    // calls.
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool FileExists(const char* name) {
    struct stat st;
    return name && ::stat(SystemPath(name).c_str(), &st) == 0;
}

bool FileOpenDisk(rqFile& file, const char* name, uint8_t mode) {
    ResetFile(file);
    // Mode 0 creates or truncates for writing, mode 1 reads and mode 2 reads and writes. Modes 1
    // and 2 need the file to exist, and any other mode leaves flags at -1 and fails as an open
    // error.
    if ((mode == 1 || mode == 2) && !FileExists(name)) {
        FileFailure(file, "%s > File not Found: \"%s\"", {name});
        return false;
    }
    int flags = -1;
    if (mode == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (mode == 1)
        flags = O_RDONLY;
    if (mode == 2)
        flags = O_RDWR;
    // Only a regular file: a FIFO in its place would hold the game, and a
    // folder opens on this system but is no file to read.
    int fd = flags < 0 || !name ? -1 : regular_file::Open(SystemPath(name), flags, 0644);
    struct stat st;
    // Sizes above INT32_MAX are refused because file.size and position are 32-bit.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size > INT32_MAX) {
        if (fd >= 0)
            ::close(fd);
        FileFailure(file, "%s > Error of Opening File: \"%s\"", {name});
        return false;
    }
    file.handle = fd;
    file.size = static_cast<int32_t>(st.st_size);
    return true;
}

bool FileOpenPack(rqFile& file, const char* archive, const char* name) {
    ResetFile(file);
    uint32_t size = 0;
    uint8_t* data = rqPackLoadInMem(archive, name, &size, nullptr);
    if (!data || size > INT32_MAX) {
        FileFailure(file, "%s > Cannot Read the File from Package: %s - \"%s\"", {archive, name});
        return false;
    }
    file.data = data;
    file.size = static_cast<int32_t>(size);
    return true;
}

bool FileOpen(rqFile& file, const char* archive, const char* name) {
    return archive ? FileOpenPack(file, archive, name) : FileOpenDisk(file, name, 1);
}

size_t FileRead(rqFile& file, void* buffer, size_t count) {
    if (file.data) {
        // A memory read copies at most what is left. With size 10, position 8 and count 5, it
        // copies 2 bytes.
        size_t left = static_cast<size_t>(file.size - file.position);
        size_t n = std::min(count, left);
        if (n == 0)
            return 0; // an empty read may carry a null buffer
        std::memcpy(buffer, file.data + file.position, n);
        file.position += static_cast<int32_t>(n);
        return n;
    }
    if (file.handle < 0)
        return 0;
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t r = ::read(file.handle, out + done, count - done);
        // An interrupted read is retried; end of file or an error stops the loop and returns the
        // bytes read so far.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void FileClose(rqFile& file) {
    if (file.data) {
        rqPackReset(1);
        file.data = nullptr;
    } else if (file.handle >= 0) {
        // The handle is cleared only when close succeeds.
        if (::close(file.handle) == 0)
            file.handle = -1;
    }
}

// ---------------------------------------------------------------------------
// XML

namespace {

// Only newline, carriage return and space count as blanks, so a tab becomes part of names and
// text.
constexpr std::string_view kBlanks = "\n\r ";

// Elements nested deeper than this refuse the document: no file of the game
// comes near it, and every level costs a node however little text it takes.
constexpr size_t kMaxXmlDepth = 256;

bool IsBlank(char c) {
    return c == '\n' || c == '\r' || c == ' ';
}

void TrimText(std::string& text) {
    text = TrimSet(text, TrimBoth, kBlanks);
}

} // namespace

rqXMLNode::~rqXMLNode() {
    // Deep documents would overflow the stack if children died recursively.
    std::vector<std::unique_ptr<rqXMLNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<rqXMLNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children)
            pending.push_back(std::move(child));
        node->children.clear();
    }
}

std::string rqXMLNode::GetAttribByName(std::string_view name) const {
    for (const rqXMLAttrib& a : attribs)
        if (a.name == name)
            return a.value;
    return {};
}

int32_t rqXMLNode::GetAttribByNameInt(std::string_view name) const {
    // A missing or non-numeric attribute gives 0.
    return TextToInt(TrimSet(GetAttribByName(name), TrimBoth, kBlanks));
}

namespace {

// Reads root's element from offset start; returns the characters consumed.
// An element that would lie deeper than kMaxXmlDepth stops the reading there
// (tooDeep is set) and leaves root empty.
int32_t ParseElement(rqXMLNode& root, std::string_view text, size_t start, bool& tooDeep) {
    // Outside waits for '<'. Name reads the tag, Attributes reads name="value" pairs, Content
    // gathers text and opens children, and Close waits for the '>' that ends the element.
    enum : uint8_t { Outside, Name, Attributes, Content, Close };
    enum : uint8_t { NoValue, ToQuote, InValue };
    // Elements nest without recursion: one frame per open element.
    struct Frame {
        explicit Frame(rqXMLNode* n) : node(n) {}
        rqXMLNode* node;
        // A child beyond UINT16_MAX is still read, but it only lives in this frame and goes when
        // the frame is popped.
        std::unique_ptr<rqXMLNode> orphan; // a child its parent has no room for
        uint8_t state = Outside;
        uint8_t value = NoValue;
        std::string name, val;
    };
    tooDeep = false;
    std::vector<Frame> stack;
    stack.emplace_back(&root);
    const size_t n = text.size();
    size_t i = start;
    while (i < n) {
        // Taken fresh on each pass, because pushing a child can move the stack and invalidate an
        // earlier reference.
        Frame& f = stack.back();
        rqXMLNode& node = *f.node;
        const char c = text[i];
        switch (f.state) {
        case Outside:
            if (c == '<')
                f.state = Name;
            break;
        case Name:
            // A space before the first tag character is skipped; only after the tag has begun does
            // it start the attributes.
            if (c == ' ') {
                if (!node.tag.empty())
                    f.state = Attributes;
            } else if (c == '!' || c == '?') {
                f.state = Outside;
            } else if (c == '/') {
                f.state = Close;
            } else if (c == '>') {
                f.state = Content;
            } else {
                node.tag += c;
            }
            break;
        case Attributes:
            // Values are only read between double quotes. After '=', characters up to the opening
            // quote are ignored.
            if (f.value == ToQuote) {
                if (c == '"')
                    f.value = InValue;
            } else if (f.value == InValue) {
                if (c != '"') {
                    f.val += c;
                    break;
                }
                // At most 255 attributes are kept; later ones are read through and dropped.
                if (node.attribCount < 255) {
                    node.attribs.push_back({std::move(f.name), TrimSet(f.val, TrimBoth, kBlanks)});
                    ++node.attribCount;
                }
                f.name.clear();
                f.val.clear();
                f.value = NoValue;
            } else if (IsBlank(c)) {
            } else if (c == '/') {
                f.state = Close;
            } else if (c == '>') {
                f.state = Content;
            } else if (c == '=') {
                f.value = ToQuote;
            } else {
                f.name += c;
            }
            break;
        case Content: {
            // Text before and after the children is joined into this node's one text.
            if (c != '<') {
                node.text += c;
                break;
            }
            size_t j = i + 1;
            while (j < n && IsBlank(text[j]))
                ++j;
            // Close skips the name after '/' and only waits for '>'. Setting i to j means the ++i
            // below steps past the '/'.
            if (j < n && text[j] == '/') {
                f.state = Close;
                i = j;
                break;
            }
            // The stack holds every open element, the root included, so at 256 the child would be
            // the 257th level.
            if (stack.size() >= kMaxXmlDepth) {
                tooDeep = true;
                stack.clear(); // f and node go with it
                root.attribCount = 0;
                root.attribs.clear();
                root.childCount = 0;
                root.children.clear();
                root.tag.clear();
                root.text.clear();
                return static_cast<int32_t>(std::min<size_t>(i - start, INT32_MAX));
            }
            // The child frame starts Outside and reads the same '<', because i is not advanced.
            Frame child(nullptr);
            if (node.childCount < UINT16_MAX) {
                node.children.push_back(std::make_unique<rqXMLNode>());
                ++node.childCount;
                child.node = node.children.back().get();
            } else {
                child.orphan = std::make_unique<rqXMLNode>();
                child.node = child.orphan.get();
            }
            stack.push_back(std::move(child));
            continue; // the child reads its own '<'
        }
        case Close:
            if (c == '>') {
                TrimText(node.text);
                stack.pop_back();
                if (stack.empty())
                    return static_cast<int32_t>(std::min<size_t>(i - start + 1, INT32_MAX));
            }
            break;
        }
        ++i;
    }
    // The text ran out with elements still open: their text is still trimmed, and the whole rest
    // of the input counts as consumed.
    for (Frame& f : stack)
        TrimText(f.node->text);
    return static_cast<int32_t>(std::min<size_t>(n > start ? n - start : 0, INT32_MAX));
}

} // namespace

int32_t rqXMLNode::Parse(std::string_view text, size_t start) {
    bool tooDeep = false;
    // The depth flag is dropped here; a caller sees only the count and an emptied node.
    return ParseElement(*this, text, start, tooDeep);
}

bool rqXMLParser::LoadFromFile(const char* archive, const char* name) {
    rqFile file;
    file.owner = "XML";
    if (!FileOpen(file, archive, name))
        return false;
    std::string text(static_cast<size_t>(file.size), '\0');
    // The text is shrunk to the bytes actually read, in case the read stops short of file.size.
    text.resize(FileRead(file, text.data(), text.size()));
    bool tooDeep = false;
    ParseElement(*this, text, 0, tooDeep);
    if (tooDeep) {
        // Built once; the %s slots take the owner and the name.
        static const std::string kTooDeep =
            "%s > Elements Nested Deeper than " + std::to_string(kMaxXmlDepth) + ": \"%s\"";
        LogTagged(2, kTooDeep.c_str(), file.owner, {name});
    } else {
        LogTagged(1, "%s > Parsing Completed: \"%s\"", file.owner, {name});
    }
    FileClose(file);
    // Once the file is open, only the depth limit makes the load fail; other malformed text still
    // parses as far as it can.
    return !tooDeep;
}

// ---------------------------------------------------------------------------
// Fonts

namespace {

float LeFloat(const uint8_t* p) {
    // Bytes are read little-endian whatever the host's byte order.
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return std::bit_cast<float>(v);
}

void DecodeGlyphs(rqFontData& font, const uint8_t* p) {
    font.glyphs.resize(font.count);
    for (rqGlyph& g : font.glyphs) {
        g.uLeft = LeFloat(p);
        g.vTop = LeFloat(p + 4);
        g.uRight = LeFloat(p + 8);
        g.vBottom = LeFloat(p + 12);
        g.width = p[16];
        g.reserved[0] = g.reserved[1] = g.reserved[2] = 0;
        // Each record in the data spans sizeof(rqGlyph) bytes, of which the first 17 are decoded.
        p += sizeof(rqGlyph);
    }
}

} // namespace

bool FontParse(rqFontData& font, const uint8_t* data, size_t size) {
    font = rqFontData{};
    // The header is count, first code, last code and line height, one byte each. A count of 0
    // needs only those 4 bytes and yields no glyphs.
    if (size < 4)
        return false;
    const size_t need = 4 + size_t(data[0]) * sizeof(rqGlyph);
    if (size < need)
        return false;
    font.count = data[0];
    font.first = data[1];
    font.last = data[2];
    font.lineHeight = data[3];
    DecodeGlyphs(font, data + 4);
    return true;
}

bool FontLoad(rqFont& font, const char* archive, const char* name, int8_t spacing,
              int8_t spaceExtra) {
    rqFile file;
    file.owner = "Font";
    // The font data is reset first, so a failed load leaves no glyphs from an earlier font.
    static_cast<rqFontData&>(font) = rqFontData{};
    if (!FileOpen(file, archive, name))
        return false;
    uint8_t header[4];
    bool ok = true;
    for (uint8_t& b : header)
        ok = ok && FileRead(file, &b, 1) == 1;
    std::vector<uint8_t> records;
    if (ok) {
        records.resize(size_t(header[0]) * sizeof(rqGlyph));
        ok = FileRead(file, records.data(), records.size()) == records.size();
    }
    if (!ok) {
        // A short file would leave glyphs undefined: refuse it as a whole.
        LogTagged(2, "%s > Wrong File Format: \"%s\"", file.owner, {name});
        FileClose(file);
        return false;
    }
    font.count = header[0];
    font.first = header[1];
    font.last = header[2];
    font.lineHeight = header[3];
    DecodeGlyphs(font, records.data());
    font.spacing = spacing;
    font.spaceExtra = spaceExtra;
    LogTagged(1, "%s > Load Successful: \"%s\"", file.owner, {name});
    FileClose(file);
    return true;
}

void FontFree(rqFont& font, bool unloadTexture) {
    font.glyphs.clear();
    font.glyphs.shrink_to_fit();
    font.count = 0;
    if (unloadTexture && font.texture) {
        rqTextureUnload(font.texture);
        font.texture = nullptr;
    }
}

namespace {

const rqGlyph* Glyph(const rqFont& font, unsigned char code) {
    // A code outside first..last has no glyph, so both drawing and measuring skip it.
    if (code < font.first || code > font.last)
        return nullptr;
    size_t index = size_t(code - font.first);
    if (index >= font.count || index >= font.glyphs.size())
        return nullptr;
    return &font.glyphs[index];
}

int32_t Advance(const rqFont& font, const rqGlyph& g, unsigned char code) {
    // Code 32, the space, gets spaceExtra on top. For example, width 4, spacing -5 and spaceExtra
    // 15 give an advance of 14.
    return int32_t(g.width) + font.spacing + (code == 32 ? font.spaceExtra : 0);
}

} // namespace

void FontDraw(const rqFont& font, std::string_view text, float x, float y) {
    if (font.texture)
        rqGLTexEnable(font.texture);
    // The pen runs in coordinates relative to (x, y), and the matrix is restored afterwards.
    glPushMatrix();
    glTranslatef(x, y, 0);
    glBegin(GL_QUADS);
    int32_t penX = 0, penY = 0;
    const float h = font.lineHeight;
    for (unsigned char code : text) {
        // A carriage return moves the pen to the start of the next line, one lineHeight down.
        if (code == 13) {
            penX = 0;
            penY += font.lineHeight;
            continue;
        }
        const rqGlyph* g = Glyph(font, code);
        if (!g)
            continue;
        const float left = float(penX), top = float(penY), right = left + g->width;
        glTexCoord2f(g->uLeft, g->vTop);
        glVertex2f(left, top);
        glTexCoord2f(g->uLeft, g->vBottom);
        glVertex2f(left, top + h);
        glTexCoord2f(g->uRight, g->vBottom);
        glVertex2f(right, top + h);
        glTexCoord2f(g->uRight, g->vTop);
        glVertex2f(right, top);
        penX += Advance(font, *g, code);
    }
    glEnd();
    glPopMatrix();
}

uint16_t FontTextWidth(const rqFont& font, std::string_view text) {
    // Width sums the advances, then drops the last glyph's spacing after its ink. Two glyphs of
    // width 5 and 6 with spacing 1 give 6 + 7 - 1 = 12. Carriage returns are skipped, so text over
    // several lines is measured as one line.
    uint16_t width = 0, trailing = 0;
    bool any = false;
    for (unsigned char code : text) {
        if (code == 13)
            continue;
        const rqGlyph* g = Glyph(font, code);
        if (!g)
            continue;
        width = static_cast<uint16_t>(width + Advance(font, *g, code));
        trailing = static_cast<uint16_t>(Advance(font, *g, code) - g->width);
        any = true;
    }
    return any ? static_cast<uint16_t>(width - trailing) : 0;
}

// ---------------------------------------------------------------------------
// Values

namespace {
std::mt19937& Rng() {
    // Seeded with 1, so every start repeats the same sequence until SeedRandom is called.
    static std::mt19937 rng(1);
    return rng;
}
} // namespace

void SeedRandom(uint32_t seed) {
    Rng().seed(seed);
}

int32_t RandomInt(int32_t a, int32_t b) {
    const int64_t lo = std::min(a, b);
    // Computed in 64 bits, so any pair of bounds fits. The result lies in [min, max): RandomInt(3,
    // 6) gives 3, 4 or 5, and equal bounds give that value.
    const uint64_t span = static_cast<uint64_t>(std::abs(int64_t(b) - int64_t(a)));
    if (span == 0)
        return a;
    std::uniform_int_distribution<uint64_t> pick(0, span - 1);
    return static_cast<int32_t>(lo + static_cast<int64_t>(pick(Rng())));
}

float RandomFloat(float a, float b) {
    const double unit = std::generate_canonical<double, 32>(Rng());
    return static_cast<float>(std::min(a, b) + unit * std::abs(double(b) - double(a)));
}

TRGBA ColorToRGBA(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // Bits 16-23, 8-15 and 0-7 fill the first three fields in that order, and the top byte fills
    // the fourth.
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
}

int32_t NameHash(std::string_view text) {
    uint32_t hash = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Upper case folds to lower, so names hash the same in any case. Each byte is weighted by
        // its index plus 119: "ab" gives 97*119 + 98*120 = 23303, and the sum wraps modulo 2^32.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        hash += uint32_t(c) * uint32_t(i + 119);
    }
    return static_cast<int32_t>(hash);
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

std::string TrimSet(std::string_view text, uint8_t sides, std::string_view set) {
    size_t b = 0, e = text.size();
    // sides is a bit mask, so left and right can be trimmed separately or together.
    if (sides & TrimLeft)
        while (b < e && set.find(text[b]) != std::string_view::npos)
            ++b;
    if (sides & TrimRight)
        while (e > b && set.find(text[e - 1]) != std::string_view::npos)
            --e;
    return std::string(text.substr(b, e - b));
}

std::string IntToText(int64_t value) {
    return std::to_string(value);
}

std::string FloatToText(double value, int decimals) {
    char buf[64];
    // Decimals are clamped to 0..18 so the buffer always holds the result.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 18), value);
    return buf;
}

int32_t TextToInt(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    // An optional sign is allowed, but a sign alone, an empty text or any non-digit gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return 0;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        v = v * 10 + (text[i] - '0');
        // This stops before the 64-bit value can overflow. "-2147483648" is accepted, while
        // "2147483648" passes this check and returns 0 at the range test below.
        if (v > int64_t(INT32_MAX) + 1)
            return 0;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return 0;
    return static_cast<int32_t>(v);
}

} // namespace amber
