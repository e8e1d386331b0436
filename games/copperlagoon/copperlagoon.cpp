/*
 * Runs the maze chase. The menu scene reads the configuration and map list and shows a button per
 * unlocked map; a button stores its map name and switches to the game scene, which builds the maze
 * and spawns entities from that map's rows. Each game step advances the hunt key, then updates the
 * world until an entity records a match end, and FinishMatch saves a hunter win and returns to the
 * menu. Hunt state, map name, configuration and match end live in the shared Global;
 * CopperlagoonMain sets up the engine and scenes and runs from the menu.
 */
#include "copperlagoon.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DControl.h"
#include "DDraw.h"
#include "DGraphFont.h"
#include "darg.h"
#include "dexception.h"
#include "dstreammem.h"
#include "dstrnum.h"

TGlobal Global;
TWorld World;
TVec2f LastCursor;
TGameScene GameScene;
TMenuScene MenuScene;
TLoadingScene LoadingScene;

namespace {

constexpr const char* DATA_WIKI = "data/data.wiki";
constexpr const char* SYNC_WIKI = "data/sync/data.wiki";
constexpr const char* DOOR_SOUND = "data/sound/door.wav";

void PrintLine(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The clock is subtracted as unsigned, so a reading taken after the 32-bit value wraps still gives
// the true gap: since = -3 and now = 5 give 8.
int32_t Elapsed(int32_t now, int32_t since) {
    return int32_t(uint32_t(now) - uint32_t(since));
}

// Read from the configuration on every call, so a reloaded config takes effect at once; a missing
// key gives 0.
int32_t HuntStartDelay() {
    return Global.Config.Get("hunt_start_delay", 0);
}

int32_t HuntFinishDelay() {
    return Global.Config.Get("hunt_finish_delay", 0);
}

void Progress(int32_t value) {
    SceneManager.SetLoadingProgress(value, 100);
}

} // namespace

// ---------------------------------------------------------------------------
// The hunt key and bar

void HuntKeyStep(bool spaceDown, int32_t now) {
    const int32_t d = Elapsed(now, Global.HuntSwitchStarted);
    // The two flags make four states: idle, starting (Switching only), active, and finishing
    // (both). While spaceDown is true an idle hunt starts the timer, and a later step more than
    // hunt_start_delay ms on makes it active; releasing while starting cancels. Releasing while
    // active starts the finish timer the same way, and pressing again while finishing cancels
    // that. With a start delay of 500 and SPACE down from 1000, the step at 1500 still waits and
    // one at 1501 activates.
    if (spaceDown) {
        if (Global.HuntActive) {
            Global.HuntSwitching = false;
        } else if (Global.HuntSwitching) {
            if (HuntStartDelay() < d) {
                Global.HuntActive = true;
                Global.HuntSwitching = false;
            }
        } else {
            Global.HuntSwitching = true;
            Global.HuntSwitchStarted = now;
        }
    } else {
        if (!Global.HuntActive) {
            Global.HuntSwitching = false;
        } else if (Global.HuntSwitching) {
            if (HuntFinishDelay() < d) {
                Global.HuntActive = false;
                Global.HuntSwitching = false;
            }
        } else {
            Global.HuntSwitching = true;
            Global.HuntSwitchStarted = now;
        }
    }
}

float HuntBarFraction(int32_t now) {
    const float d = float(Elapsed(now, Global.HuntSwitchStarted));
    // Without a delay there is nothing to wait for: full while starting,
    // empty while finishing.
    if (Global.HuntActive && Global.HuntSwitching) {
        const int32_t delay = HuntFinishDelay();
        return delay <= 0 ? 0.0f : std::max(1.0f - d / float(delay), 0.0f);
    }
    if (Global.HuntActive)
        return 1.0f;
    if (Global.HuntSwitching) {
        const int32_t delay = HuntStartDelay();
        return delay <= 0 ? 1.0f : std::min(d / float(delay), 1.0f);
    }
    return 0.0f;
}

// ---------------------------------------------------------------------------
// The end of a match

void OnHuntersWin() {
    // Only the first end recorded in a match counts; a later call before FinishMatch clears it
    // changes nothing.
    if (Global.MatchEnd == TMatchEnd::None)
        Global.MatchEnd = TMatchEnd::HuntersWin;
}

void OnExplorerWin() {
    if (Global.MatchEnd == TMatchEnd::None)
        Global.MatchEnd = TMatchEnd::ExplorerWin;
}

bool UpdateWorld() {
    PBaseEntity root = World.FRoot;
    // No world means no step and no end.
    if (!root)
        return false;
    // Rebuilt before the step so the kind lists match the current children when the step begins.
    RebuildEntityIndex();
    root->OnUpdate();
    // The size is read again on each pass, and the loop returns as soon as an entity records an
    // end, so the entities after it are not updated in that step.
    for (size_t i = 0; i < root->Sub.size(); ++i) {
        root->Sub[i]->Update();
        if (Global.MatchEnd != TMatchEnd::None)
            return true;
    }
    return false;
}

void FinishMatch(TMatchEnd how) {
    // Cleared before the switch so the next match starts with no end recorded. Only a hunter win
    // marks the map done in the user data, which is what ShownMapButtons reads to unlock the next
    // map.
    Global.MatchEnd = TMatchEnd::None;
    if (how == TMatchEnd::HuntersWin)
        SetUserData("maps", Global.MapName, "done");
    // The switch releases the world; only the menu is touched after it. The
    // caption goes after the switch so it replaces the title the load set.
    SceneSwitch(&MenuScene);
    MenuScene.FLabel.Caption = how == TMatchEnd::HuntersWin ? "VICTORY: Explorer has been executed"
                                                            : "FAILED: Explorer ran away";
}

// ---------------------------------------------------------------------------
// Menu scene

std::vector<bool> ShownMapButtons(const TDynArrayOfString& maps, PJson save) {
    PJson done = save->Get("maps", EmptyJson());
    // A map counts as done when the save's maps object holds a non-empty text under its name.
    auto isDone = [&](size_t i) { return !done->Get(maps[i], "").empty(); };
    std::vector<bool> shown(maps.size());
    for (size_t i = 0; i < maps.size(); ++i)
        shown[i] = i == 0 || isDone(i - 1) || isDone(i);
    return shown;
}

void OnMap(TCommonButton* button) {
    // The caption is the map name; the game scene builds data/maps/<name>.wiki from it.
    Global.MapName = button->Caption;
    SceneSwitch(&GameScene);
}

void TMenuScene::EndWidgets() {
    for (auto& b : FButtons)
        b->Done();
    FButtons.clear();
    FLabel.Done();
}

void TMenuScene::DoLoad() {
    Progress(0);
    FSynced = true;
    Progress(50);

    const std::string config = ReadCode(DATA_WIKI, "Config");
    // The configuration is read again on each menu load, the old one ended first, so edits to the
    // data file are picked up on returning to the menu.
    Global.Config.Done();
    // The memory stream also covers the text's terminating NUL.
    TStreamMem* text =
        TStreamMem::Create(const_cast<char*>(config.data()), int64_t(config.size()), false);
    // Prints TRUE or FALSE for whether the configuration parsed, then the two hunt delays it now
    // holds.
    PrintLine(ParseJson(TData(text, true), Global.Config, false) ? "TRUE" : "FALSE");
    Progress(60);
    PrintLine(IntToStr(HuntStartDelay()));
    PrintLine(IntToStr(HuntFinishDelay()));

    // The GUI and the door sound are set up on the first load only, and the sound only when the
    // engine has audio.
    if (!FGuiInitialized) {
        GuiCommon.Init();
        FGuiInitialized = true;
        if (Eng.FAudio)
            Global.SoundDoor = Eng.FAudio->LoadSound(DOOR_SOUND);
    }
    Progress(90);

    TDynArrayOfString targets, maps;
    ReadListOfLinks(SYNC_WIKI, "List of maps", targets, maps);
    Progress(95);

    FLabel.Init(&GuiCommon, {50, 50}, "Copper Lagoon");
    // Buttons from an earlier load are ended before they are dropped.
    for (auto& b : FButtons)
        b->Done();
    FButtons.clear();
    FButtons.reserve(maps.size());
    // One button per map, hidden ones included, so button i always belongs to map i; buttons of
    // hidden maps are left uninitialised.
    for (size_t i = 0; i < maps.size(); ++i)
        FButtons.push_back(std::make_unique<TCommonButton>());

    TJson save;
    save.Init();
    ReadUserData(save);
    const std::vector<bool> shown = ShownMapButtons(maps, &save);
    for (size_t i = 0; i < maps.size(); ++i) {
        if (!shown[i])
            continue;
        FButtons[i]->Init(&GuiCommon, {50, 100 + 40 * int32_t(i)}, {300, 30}, maps[i], &OnMap);
        // When the last map's button is shown, the label's title is replaced.
        if (i + 1 == maps.size())
            FLabel.Caption = "Thanks for play!";
    }
    save.Done();
    Progress(100);
}

void TMenuScene::DoRender() {
    TDraw* d = Eng.FDraw;
    d->BeginRender();
    d->ClearScreen({0, 0, 0, 1});
    d->Start2D();
    d->BlendMode(BM_ALPHA);
    glColor4ub(140, 140, 140, 140);
    GuiCommon.Render();
    d->EndRender();
}

void TMenuScene::DoUpdate() {
    GuiCommon.Update();
}

bool TMenuScene::DoOnEvent(PWindowEvent event) {
    // ESC in the menu stops the engine loop and is taken; other events go to the GUI.
    if (event->IsKeyDown() && event->Key() == KEY_ESC) {
        Eng.StopLoop();
        return true;
    }
    return GuiCommon.OnWindowEvent(event);
}

// ---------------------------------------------------------------------------
// Game scene

void TGameScene::DoLoad() {
    // The maze and world are reset and the match end cleared before anything is spawned.
    Maze.Init();
    World.Init(&Eng);
    Global.MatchEnd = TMatchEnd::None;

    // The maze entity is spawned first, so it is the first top-level entity the world update
    // reaches.
    PEntity mazeEntity = World.Spawn<TEntity>();
    mazeEntity->Flags = ENTITY_MAZE;
    mazeEntity->Maze = &Maze;

    const std::string fileName = "data/maps/" + Global.MapName + ".wiki";
    TDynArrayOfString rows;
    ReadCode(fileName, "MAZE", rows);
    // Rows may differ in length; the widest sets the column count.
    size_t columns = 0;
    for (const std::string& row : rows)
        columns = std::max(columns, row.size());
    // columns > MAX / rows is the same test as columns * rows > MAX, without computing a product
    // that could overflow.
    if (!rows.empty() && columns > size_t(MAZE_MAX_GRID) / rows.size())
        RaiseException(fileName + ": the maze spans " + std::to_string(columns) + " x " +
                       std::to_string(rows.size()) + " cells, more than the game handles");
    // Every non-space character is a cell, letters included, so an entity's start square is part
    // of the maze.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] != ' ')
                Maze.Add({int32_t(c), int32_t(r)});
    Maze.Setup({0, 100}, {128, 128});

    Explorer = nullptr;
    // Each single-character key of the configuration's letters object spawns one entity, with that
    // key's description, at every cell holding the character; longer keys are skipped.
    for (PJsonItem letter : *Global.Config.Get("letters", EmptyJson())) {
        if (letter->Name.size() != 1)
            continue;
        PJson description = letter->Get(EmptyJson());
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] != letter->Name[0])
                    continue;
                const TVec2f centre = Maze.Cell2Point({int32_t(c), int32_t(r)});
                PEntity e = World.Spawn<TEntity>();
                e->Pos = centre;
                e->InitFromJson(description);
                // An explorer's start cell also gets an exit marker, so the exit is where it
                // started. With several explorers, Explorer ends as the last one spawned.
                if (e->Is(ENTITY_EXPLORER)) {
                    Explorer = e;
                    PEntity exitMarker = World.Spawn<TEntity>();
                    exitMarker->Pos = centre;
                    exitMarker->Flags = ENTITY_EXIT;
                }
            }
        }
    }
    // A map without an explorer letter still gets one at cell (3,0), with only its flags set and
    // no description.
    if (!Explorer) {
        Explorer = World.Spawn<TEntity>();
        Explorer->Pos = Maze.Cell2Point({3, 0});
        Explorer->Flags = ENTITY_EXPLORER | ENTITY_SPRITE;
    }

    Global.MapSize = {720, 1280};
    // Without a window the workspace is set up with a zero size.
    const TVec2i window =
        Eng.FWinApi && Eng.FWinApi->FWindow ? Eng.FWinApi->FWindow->GetSize() : TVec2i{};
    Global.Workspace.Setup(Global.MapSize, window);
    Global.KillDistance = 80;
    // Each load starts the hunt idle.
    Global.HuntActive = false;
    Global.HuntSwitching = false;
    Global.HuntSwitchStarted = 0;
    if (Eng.FAudio)
        Eng.FAudio->Play(Global.SoundDoor);
}

void TGameScene::DoUnload() {
    // Explorer is cleared because the world it pointed into has ended; DoOnEvent checks it before
    // use.
    Maze.Done();
    World.Done();
    Explorer = nullptr;
}

void TGameScene::DoUpdate() {
    // Returns at once after the switch, so nothing of the game runs after it in this step.
    if (Eng.FControl->Pressed(KEY_ESC)) {
        SceneSwitch(&MenuScene);
        return;
    }
    // The hunt key goes before the world, so entities act on this step's hunt state.
    HuntKeyStep(Eng.FControl->Pressed(KEY_SPACE), Eng.Time());
    // The end is read into the argument before FinishMatch clears Global.MatchEnd.
    if (UpdateWorld())
        FinishMatch(Global.MatchEnd);
}

void TGameScene::DoRender() {
    TDraw* d = Eng.FDraw;
    const int32_t now = Eng.Time();
    d->BeginRender();
    if (Global.HuntActive)
        d->ClearScreen({float(std::cos(double(now) / 1000) / 10), 0, 0, 1});
    else
        d->ClearScreen({0.01f, 0.05f, 0.11f, 1});
    d->Start2D(Global.Workspace.Pos, Global.Workspace.Coeff);
    d->BlendMode(BM_ALPHA);
    World.Render();

    const float f = HuntBarFraction(now);
    glColor4f(0.5f, 0.1f, 0.1f, 1);
    // A full bar is 400 units, so f = 0.25 fills 100; the frame drawn next outlines the full
    // length.
    d->RectFilled(Rect2i(150, 200, int32_t(std::nearbyint(f * 400)), 20));
    glColor4f(0.6f, 0.1f, 0.1f, 1);
    d->Rect(Rect2i(150, 200, 400, 20));
    if (!Global.HuntActive && GuiCommon.FStyle)
        DrawText(d, GuiCommon.FStyle->FMainFont, {150, 250}, "Press SPACE to start HUNT", 0);
    d->EndRender();
}

bool TGameScene::DoOnEvent(PWindowEvent event) {
    // A click is mapped into work-area units and the explorer's way is replaced by a path that
    // ignores gargoyles; the event is never taken.
    if (event->IsLeftClickDown() && Explorer) {
        const TVec2i cursor = GetWindowCursor(&Eng);
        LastCursor =
            TransformCursorToWork(cursor.ToFloat(), Global.Workspace.Pos, Global.Workspace.Coeff);
        FindWay(Explorer->Pos, LastCursor, &AlwaysCanTransit, Explorer->Way);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Loading scene (never registered with the scene manager, so never shown)

void TLoadingScene::DoRender() {
    TDraw* d = Eng.FDraw;
    d->BeginRender();
    d->ClearScreen({0, 0, 0.1f, 1});
    d->Start2D();
    d->BlendMode(BM_ALPHA);
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    d->Rect(Rect2i(200, 400, 400, 100));
    const double progress = SceneManager.GetLoadingProgress();
    // The filled width is the progress value scaled by the 400-unit frame.
    d->RectFilled(Rect2i(200, 400, int32_t(std::nearbyint(progress * 400)), 100));
    d->EndRender();
}

// ---------------------------------------------------------------------------
// Start-up

int CopperlagoonMain(int argc, const char* const* argv) {
    Arg('w', "width", Global.Width, 1024);
    Arg('h', "height", Global.Height, 768);
    Arg('m', "mapaname", Global.MapaName, "data/maps/map.json");
    Arg('q', "quiet", Global.Quiet, false);
    ParseArgs(argc, argv);

    Eng.InitDisplayMode(Global.Width, Global.Height, QUOR_GL, 32);
    Eng.InitTitle("Copper lagoon (dev)");
    LoadingScene.Init(&Eng);
    MenuScene.Init(&Eng);
    GameScene.Init(&Eng);
    // Starts at the menu; the teardown below runs once it returns.
    SceneRun(&MenuScene);

    GameScene.Done();
    MenuScene.Done();
    LoadingScene.Done();
    Global.Config.Done();
    // The widgets and the GUI are ended here, while everything they link to
    // still exists, not by destructors at exit.
    MenuScene.EndWidgets();
    GuiCommon.Done();
    return 0;
}
