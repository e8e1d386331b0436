// The engine's input service: which keys and mouse buttons are held, by
// virtual-key code (left button 1, right 2, middle 4).
#pragma once

#include <cstdint>

#include "DWinApi.h"

constexpr uint8_t KD_USER = 0;
constexpr uint8_t KD_KEYBOARD = 1;
constexpr uint8_t KD_MOUSE = 2;
constexpr uint8_t KD_JOYSTICK = 3;

// A key of a device; as a 16-bit value, Id * 256 + Device.
struct TKey {
    uint8_t Device = 0;
    uint8_t Id = 0;

    uint16_t Value() const { return uint16_t(Id) * 256 + Device; }
};

class TControl;
using TKeyDown = void (*)(TControl* control, TKey key);

class TControl {
public:
    explicit TControl(TWinApi* api);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Subscribes to the window (which must exist) and clears the key-down callback.
    void Init();
    // Records key and button state; never handles the event (always false).
    bool OnWindowEvent(PWindowEvent event);
    bool Pressed(uint8_t code) const { return FKeys[code]; }
    static TKey Key(uint8_t code) { return TKey{KD_KEYBOARD, code}; }
    void Subscribe(TKeyDown callback) { FKeyDown = callback; }

    TWinApi* FWinApi;
    bool FKeys[256] = {};
    TKeyDown FKeyDown = nullptr;
};
