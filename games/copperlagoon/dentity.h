// The maze game's one entity type: explorers, hunters (stalkers, gargoyles,
// ghosts, the leprechaun), treasures, squeaky things, exit markers and the
// maze drawing itself. What an entity is and does follows from its flag bits,
// set from the "tags" of its description in the game's configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DGraphTex.h"
#include "Quor.h"
#include "djson.h"
#include "dmaze.h"
#include "drect2i.h"
#include "uber2.h"

constexpr uint32_t ENTITY_STALKER = 0x10;
constexpr uint32_t ENTITY_GHOST = 0x20;
constexpr uint32_t ENTITY_LEPRECHAUN = 0x40;
constexpr uint32_t ENTITY_GARGOYLE = 0x80;
constexpr uint32_t ENTITY_TREASURE = 0x100;
constexpr uint32_t ENTITY_EXPLORER = 0x200;
constexpr uint32_t ENTITY_SQUEAKY = 0x400;
constexpr uint32_t ENTITY_MAZE = 0x800;
constexpr uint32_t ENTITY_SPRITE = 0x1000;
constexpr uint32_t ENTITY_ACTIVIZED_SPRITE = 0x2000;
constexpr uint32_t ENTITY_EXIT = 0x4000;

// The flag of a description tag, 0 for a tag the game does not know.
uint32_t TagFlag(const std::string& tag);

// Explorer states; a treasure is closed (0) or open (1); a leprechaun is 1
// once inside a treasure.
constexpr uint32_t EXPLORER_TREASURE = 0;
constexpr uint32_t EXPLORER_EXIT = 1;
constexpr uint32_t EXPLORER_WARY = 2;

struct TSprite {
    TGraphTex Tex;
    TRect2i Rect; // source rectangle in texels
};

// Texture cache by file name; entries live for the whole run.
struct TManager {
    struct TEntry {
        std::string FileName;
        TGraphTex Tex;
    };
    std::vector<TEntry> Textures;

    // The first entry of that exact name, or the file read (fatal when it
    // does not open) and uploaded with mipmaps.
    TGraphTex GetTexture(TEngine engine, const std::string& fileName);
};

struct TEntity;
using PEntity = TEntity*;

struct TEntity : TBaseEntity {
    PJson Json = nullptr; // the description (not owned)
    uint32_t Flags = 0;
    TVec2f Pos;
    TVec2f Vel;
    uint32_t Color = 0;
    double Radius = 0;
    int32_t LastUpdated = 0;
    PMaze Maze = nullptr; // the maze entity's maze
    TWay Way;
    TVec2f ViewDir;
    TVec2f MoveDir;
    TSprite SpriteMain, SpriteSec, Sprite3;
    int32_t NormalSpeed = 0; // units per second; a treasure's opening per second
    uint32_t State = 0;
    int32_t Progress = 0; // explorer: ms spent wary; treasure: 1000 = open
    bool LeprInside = false;
    bool Dead = false;
    TVec2f WaryPoint;
    PEntity Squeaky = nullptr; // the squeaky entity that last set off this hunter's alert

    void OnSpawn() override;
    void OnUpdate() override;
    void OnRender() override;
    virtual void InitFromJson(PJson description);
    virtual void OnClick() {}

    bool Is(uint32_t flag) const { return (Flags & flag) != 0; }
    void ParseSprite(PJson description, TSprite& sprite);
};

// Whether the viewer looks within 60 degrees of the target and no wall is
// between them.
bool See(const TEntity& viewer, const TVec2f& target);
bool See(const TEntity& viewer, const TEntity& target);
// Sets self.Way to the shortest way to the entities with every bit of mask
// (and, unless stateFilter is -1, that state; below -1 none), the earliest in
// world order on a tie, and returns that entity (nullptr: none reachable).
PEntity BuildWayToNearest(TEntity& self, uint32_t mask, TCanTransitFunc transit,
                          int32_t stateFilter);
// The way FindPath gives, from the waves the maze keeps when the transit test
// is AlwaysCanTransit or ExplorerCanTransit.
bool FindWay(const TVec2f& from, const TVec2f& to, TCanTransitFunc transit, TWay& way);
// False from a cell whose centre is nearer than 100 to a gargoyle.
bool ExplorerCanTransit(const TVec2i& from, const TVec2i& to);
// Every explorer becomes wary of the point.
void OnAlert(const TVec2f& point);

// The world's top-level entities by kind, in world order. Kinds never change
// during a match: the world update rebuilds this once per step, and lookups
// rebuild it when entities were spawned or the world was replaced since.
void RebuildEntityIndex();
const std::vector<PEntity>& EntitiesWith(uint32_t kind);
