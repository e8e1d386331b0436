// The game stage: the world, the heads-up display, the start menu and the
// totals panel after a death, and the keys that move between them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Camera2d.h"
#include "Level.h"
#include "Player.h"
#include "SpriteManager.h"
#include "StageController.h"
#include "ui/GUI.h"

namespace amber {

enum : uint8_t { ModeNone = 0, ModeMenu = 1, ModePlaying = 2, ModeTotals = 3 };

class TGameStage : public TStage {
public:
    TGameStage();
    ~TGameStage() override;

    void CreateControls();
    void SetMode(uint8_t mode);
    void Restart();
    void OnPlayerState(TPlayer& player, uint8_t state);
    void CameraFollow();
    // The landing test: the first roof (but the one just left) the player
    // overlaps, or whose top the runner's feet passed in the last step,
    // decides between a landing and a wall.
    void CheckLanding();
    void ToggleSounds(TGUIButton& button);
    void ToggleMusic(TGUIButton& button);

    void Enter() override;
    void Leave() override {}
    void Update() override;
    void Frame() override;

    std::unique_ptr<TLevel> Level;
    TPlayer* Player = nullptr;
    TCamera2d Camera;
    uint8_t Mode = ModeNone;
    std::unique_ptr<TSpriteManager> SpriteManager;
    TGUIFrame* MenuFrame = nullptr;
    TGUIFrame* TotalsFrame = nullptr;
    TGUIControl* RoofLabel = nullptr;
    TGUIControl* RoofValue = nullptr;
    TGUIControl* DistanceValue = nullptr;
    TGUIControl* TotalRoofs = nullptr;
    TGUIControl* TotalDistance = nullptr;
    TGUIButton* SoundsButton = nullptr;
    TGUIButton* MusicButton = nullptr;

private:
    // Where the runner's feet and the roofs stood before the last movement
    // step: a long frame carries the feet far past a roof's top, so the
    // landing is decided by the path, not by where the step ended.
    struct TStepStart {
        bool Valid = false;
        float PlayerX = 0;
        float Feet = 0;
        std::vector<float> RoofX;
    };
    void RecordStepStart();
    // True when the feet went from at or above the roof's top to below it in
    // the last step while the runner was over the roof.
    bool PassedTop(int32_t index) const;
    // The first roof (but the one just left) whose top the feet passed.
    TGround* PassedRoof() const;

    bool KeyDown() const;
    bool EscReleased() const;
    void ShowDisplay(bool show);

    TStepStart StepStart;
};

} // namespace amber
