// The maze chase game: the global state of a run, the menu, game and loading
// scenes, and the end of a match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DAudio.h"
#include "dentity.h"
#include "dgui_common.h"
#include "djson.h"
#include "dmaze.h"
#include "dresize.h"
#include "dscene.h"
#include "dthread.h"
#include "duser.h"
#include "dwikidata.h"
#include "uber2.h"

// How a match ended; recorded by the entity rules, acted on by the game
// scene once the world update has stopped.
enum class TMatchEnd { None, HuntersWin, ExplorerWin };

struct TGlobal {
    std::string MapaName; // the mapaname option; nothing reads it
    bool Quiet = false;   // the quiet option; nothing reads it
    std::string MapName;  // the map being played
    int32_t Width = 0;
    int32_t Height = 0;
    TVec2i MapSize{720, 1280}; // the work area
    TWorkspace Workspace;
    TJson Config; // the "Config" block of "data/data.wiki"
    int32_t KillDistance = 80;
    TManager Manager;
    bool HuntActive = false;
    bool HuntSwitching = false;
    int32_t HuntSwitchStarted = 0;
    TSound SoundDoor;
    TMatchEnd MatchEnd = TMatchEnd::None;
};

extern TGlobal Global;
extern TWorld World;
// Where the last click landed, in work-area units.
extern TVec2f LastCursor;

struct TGameScene : TScene {
    TMaze Maze;
    PEntity Explorer = nullptr;

    void DoLoad() override;
    void DoUnload() override;
    void DoRender() override;
    void DoUpdate() override;
    bool DoOnEvent(PWindowEvent event) override;
};

struct TMenuScene : TScene {
    bool FSynced = false;
    TCommonLabel FLabel;
    // One slot per map. Separately allocated, so the GUI's links to the
    // buttons never move.
    std::vector<std::unique_ptr<TCommonButton>> FButtons;
    bool FGuiInitialized = false;

    void DoLoad() override;
    void DoUnload() override {}
    void DoRender() override;
    void DoUpdate() override;
    bool DoOnEvent(PWindowEvent event) override;
    // Ends the label and the buttons (before the GUI itself ends).
    void EndWidgets();
};

struct TLoadingScene : TScene {
    TThreadedBoolean FLoadingResourcesReady;

    TLoadingScene() { FLoadingResourcesReady.Init(false); }
    void DoRender() override;
};

extern TGameScene GameScene;
extern TMenuScene MenuScene;
extern TLoadingScene LoadingScene;

// Handler of every map button: plays the map named by its caption.
void OnMap(TCommonButton* button);
// Called by the entity rules: record the end of the match; the entity that
// calls returns at once and the world update stops after it.
void OnHuntersWin();
void OnExplorerWin();
// One step of the world: the root, then every top-level entity in spawn
// order, stopping right after an entity that ended the match. True then.
bool UpdateWorld();
// Leaves the match for the menu: records a win in the save, switches scenes
// (releasing the world) and sets the menu's caption.
void FinishMatch(TMatchEnd how);

// The hunt key, once per step: SPACE held longer than "hunt_start_delay"
// starts a hunt, released longer than "hunt_finish_delay" ends it.
void HuntKeyStep(bool spaceDown, int32_t now);
// The hunt bar's fill, 0..1.
float HuntBarFraction(int32_t now);

// Which of the listed maps get a button: the first, any map whose predecessor
// is done, and any map that is done ("maps" holds a non-empty text for it).
std::vector<bool> ShownMapButtons(const TDynArrayOfString& maps, PJson save);

// The program: options, engine set-up, scenes, loop. Returns the exit code.
int CopperlagoonMain(int argc, const char* const* argv);
