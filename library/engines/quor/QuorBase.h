// Constants shared by the engine and its programs.
#pragma once

#include <cstdint>

// Display flags of OEngine::InitDisplayMode. Only QUOR_FULLSCREEN changes
// anything; the others are passed along as given.
constexpr int32_t QUOR_GL = 1;
constexpr int32_t QUOR_NO_RGBA = 2;
constexpr int32_t QUOR_FULLSCREEN = 4;
constexpr int32_t QUOR_NO_DOUBLE = 8;
constexpr int32_t QUOR_NO_DEPTH = 16;

constexpr int32_t QUOR_MAX_VOLUME = 255;
constexpr const char* QUOR_WINDOWCLASS = "QUOR";

// Key codes (virtual-key codes; the mouse buttons share the codes Windows
// gives them). KEY_F11 and KEY_F12 are the engine's own numbers, not the
// codes the keyboard sends for those keys.
constexpr uint8_t KEY_LBUTTON = 1;
constexpr uint8_t KEY_RBUTTON = 2;
constexpr uint8_t KEY_MBUTTON = 4;
constexpr uint8_t KEY_XBUTTON1 = 5;
constexpr uint8_t KEY_XBUTTON2 = 6;
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t KEY_SPACE = 32;
constexpr uint8_t KEY_F1 = 112;
constexpr uint8_t KEY_F2 = 113;
constexpr uint8_t KEY_F3 = 114;
constexpr uint8_t KEY_F4 = 115;
constexpr uint8_t KEY_F5 = 116;
constexpr uint8_t KEY_F6 = 117;
constexpr uint8_t KEY_F7 = 118;
constexpr uint8_t KEY_F8 = 119;
constexpr uint8_t KEY_F9 = 120;
constexpr uint8_t KEY_F10 = 121;
constexpr uint8_t KEY_F11 = 128;
constexpr uint8_t KEY_F12 = 129;

// Blend modes of TDraw::BlendMode.
enum TBlendMode : uint8_t {
    BM_NO = 0,
    BM_ALPHA = 1,
    BM_MUL = 2,
    BM_ADD = 3,
    BM_DIFFUSE = 4,
    BM_ALPHA_ADD = 5,
};
