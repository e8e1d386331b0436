// The game's toolbox on top of the engine library: a list of object
// references, files from disk or an archive, a small XML reader, .nfa bitmap
// fonts and a few value helpers. Everything else in the game builds on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ravenquill.h"

namespace amber {

// Type codes of the engine's typed log arguments.
constexpr uint8_t kArgInteger = 0;
constexpr uint8_t kArgText = 6;
constexpr uint8_t kArgCountedText = 11;

// The engine's "no sample / no channel" id.
constexpr uint16_t kNoSound = 0xFFFF;

// Base of everything an rqArray holds: the list may destroy its items.
class TObject {
public:
    virtual ~TObject() = default;
};

// An ordered list of object references that grows and shrinks by `step`.
class rqArray {
public:
    rqArray() = default;
    rqArray(const rqArray&) = delete;
    rqArray& operator=(const rqArray&) = delete;

    int32_t Add(TObject* item);
    TObject* GetItem(int32_t index) const;
    int32_t IndexOf(const TObject* item) const;
    void Delete(int32_t index);
    void Remove(const TObject* item) { Delete(IndexOf(item)); }
    void Clear(bool freeItems);

    int32_t Count() const { return count; }
    size_t Capacity() const { return items.size(); }
    // Unchecked access for loops that stay below Count().
    TObject* At(int32_t index) const { return items[static_cast<size_t>(index)]; }

    int32_t count = 0;
    uint16_t step = 1;

private:
    std::vector<TObject*> items;
};

// One open file, from disk or from an archive entry.
struct rqFile {
    uint8_t* data = nullptr; // archive entry bytes (the engine's)
    int handle = -1;         // disk file descriptor
    int32_t position = 0;
    int32_t size = 0;
    std::string owner; // tag of the user for log lines; empty silences them
};

bool FileOpenDisk(rqFile& file, const char* name, uint8_t mode);
bool FileOpenPack(rqFile& file, const char* archive, const char* name);
bool FileOpen(rqFile& file, const char* archive, const char* name);
// Reads up to count bytes; returns how many arrived.
size_t FileRead(rqFile& file, void* buffer, size_t count);
void FileClose(rqFile& file);

struct rqXMLAttrib {
    std::string name;
    std::string value;
};

// One XML element with its attributes and its (owned) children.
class rqXMLNode {
public:
    rqXMLNode() = default;
    rqXMLNode(const rqXMLNode&) = delete;
    rqXMLNode& operator=(const rqXMLNode&) = delete;
    virtual ~rqXMLNode();

    std::string GetAttribByName(std::string_view name) const;
    int32_t GetAttribByNameInt(std::string_view name) const;
    rqXMLNode* GetChildById(size_t index) const { return children[index].get(); }
    // Reads this element from 0-based offset start of text; returns the
    // number of characters consumed.
    int32_t Parse(std::string_view text, size_t start);

    uint8_t attribCount = 0;
    std::vector<rqXMLAttrib> attribs;
    uint16_t childCount = 0;
    std::vector<std::unique_ptr<rqXMLNode>> children;
    std::string tag;
    std::string text;
};

// A document: after loading it is its root element.
class rqXMLParser : public rqXMLNode {
public:
    bool LoadFromFile(const char* archive, const char* name);
};

#pragma pack(push, 1)
struct rqGlyph {
    float uLeft, vTop, uRight, vBottom;
    uint8_t width;
    uint8_t reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(rqGlyph) == 20);

struct rqFontData {
    uint8_t count = 0;
    uint8_t first = 0;
    uint8_t last = 0;
    uint8_t lineHeight = 0;
    std::vector<rqGlyph> glyphs;
};

struct rqFont : rqFontData {
    rqTexture* texture = nullptr;
    int8_t spacing = 0;
    int8_t spaceExtra = 0;
};

bool FontLoad(rqFont& font, const char* archive, const char* name, int8_t spacing,
              int8_t spaceExtra);
// The same from bytes in memory; false (nothing logged) when they are short.
bool FontParse(rqFontData& font, const uint8_t* data, size_t size);
inline void FontSetTexture(rqFont& font, rqTexture* texture) {
    font.texture = texture;
}
void FontFree(rqFont& font, bool unloadTexture);
inline bool FontHasChar(const rqFont& font, uint8_t code) {
    return font.first <= code && code <= font.last;
}
void FontDraw(const rqFont& font, std::string_view text, float x, float y);
uint16_t FontTextWidth(const rqFont& font, std::string_view text);
inline uint16_t FontHalfTextWidth(const rqFont& font, std::string_view text) {
    return static_cast<uint16_t>(FontTextWidth(font, text) >> 1);
}
inline uint16_t FontHalfLineHeight(const rqFont& font) {
    return static_cast<uint16_t>(font.lineHeight >> 1);
}

// Value helpers.
struct TVec2f {
    float x = 0, y = 0;
};
struct TRect {
    int32_t left, top, right, bottom;
};
struct TPointI {
    int32_t x = 0, y = 0;
    bool operator==(const TPointI&) const = default;
};
struct TRGBA {
    uint8_t r, g, b, a;
};

void SeedRandom(uint32_t seed);
int32_t RandomInt(int32_t a, int32_t b);
float RandomFloat(float a, float b);
inline TVec2f Vec2Add(TVec2f a, TVec2f b) {
    return {a.x + b.x, a.y + b.y};
}
inline TVec2f Vec2Sub(TVec2f a, TVec2f b) {
    return {a.x - b.x, a.y - b.y};
}
inline TVec2f Vec2Scale(TVec2f a, float s) {
    return {a.x * s, a.y * s};
}
inline bool PointInRect(const TRect& r, TPointI p) {
    return r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom;
}
TRGBA ColorToRGBA(int32_t value);
int32_t NameHash(std::string_view text);
std::string LowerAscii(std::string_view text);
enum : uint8_t { TrimLeft = 1, TrimRight = 2, TrimBoth = 3 };
std::string TrimSet(std::string_view text, uint8_t sides, std::string_view set);
std::string IntToText(int64_t value);
std::string FloatToText(double value, int decimals);
int32_t TextToInt(std::string_view text);
bool FileExists(const char* name);
// A path as the game writes it (backslashes) in the form the system opens.
std::string SystemPath(std::string_view path);

// Engine clock in milliseconds, low 32 bits.
inline uint32_t Now() {
    return static_cast<uint32_t>(rqCPUTime());
}

// rqLogAddEx with the owner tag as a counted text and names as text pointers.
void LogTagged(uint8_t level, const char* format, const std::string& owner,
               std::initializer_list<const char*> names);

} // namespace amber
