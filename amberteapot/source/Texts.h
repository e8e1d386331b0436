// The game's texts: single-byte Windows-1251 strings, as the fonts index them.
#pragma once

namespace amber::texts {

inline constexpr const char* Roofs = "\xCA\xF0\xFB\xF8\xE8";                   // Крыши
inline constexpr const char* Play = "\xC8\xE3\xF0\xE0\xF2\xFC";                // Играть
inline constexpr const char* SoundsOn = "\xC7\xE2\xF3\xEA\xE8 [\xC2\xEA\xEB]"; // Звуки [Вкл]
inline constexpr const char* SoundsOff = "\xC7\xE2\xF3\xEA\xE8 [\xC2\xFB\xEA\xEB]"; // Звуки [Выкл]
inline constexpr const char* MusicOn = "\xCC\xF3\xE7\xFB\xEA\xE0 [\xC2\xEA\xEB]"; // Музыка [Вкл]
inline constexpr const char* MusicOff =
    "\xCC\xF3\xE7\xFB\xEA\xE0 [\xC2\xFB\xEA\xEB]";          // Музыка [Выкл]
inline constexpr const char* Exit = "\xC2\xFB\xF5\xEE\xE4"; // Выход
inline constexpr const char* GameOver = "\xCF\xEE\xF2\xF0\xE0\xF7\xE5\xED\xEE!"; // Потрачено!
inline constexpr const char* Distance = "\xC4\xE8\xF1\xF2\xE0\xED\xF6\xE8\xFF"; // Дистанция
inline constexpr const char* Again = "\xD1\xED\xEE\xE2\xE0";                    // Снова
inline constexpr const char* Menu = "\xCC\xE5\xED\xFE";                         // Меню

} // namespace amber::texts
