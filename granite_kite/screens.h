// Program-wide resources and the screen loops of the tank game.
#pragma once

#include <SFML/Audio.hpp>
#include <SFML/Graphics.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "assets.h"

// The sounds and the musics. They exist only when SFML can make sound: without
// a device every call into them fails and prints a message, frame after frame.
struct Audio {
    sf::SoundBuffer pencilBuffer, bubbleBuffer, buttonBuffer;
    sf::Sound pencilSound, buttonSound;
    std::array<sf::Sound, 4> bubbleSounds;
    AssetStream menuStream, gameStream; // before the musics: they stream from them
    sf::Music menuMusic, gameMusic;
};

// Everything the screens share. main owns the one instance and destroys it
// before returning, so the audio device closes while the program is still
// whole.
struct Globals {
    sf::Texture backgroundTexture;
    sf::Sprite background;
    std::string fontBytes; // before the font: it reads its face from them
    sf::Font font;
    std::unique_ptr<Audio> audio; // null: no sound device, the game plays silent
    int soundVolume = 65;
    int musicVolume = 50;
    bool exitGame = false;
    sf::Text pauseContinue, pauseExit; // the pause menu's labels, built once
};

extern Globals* globals;

// Loads the shared assets into `g` and makes it the program's globals. Without
// a sound device it says so once on standard error and leaves `g.audio` null.
void loadGlobals(Globals& g);

// Plays one of the sounds; nothing without a sound device.
void playSound(sf::Sound Audio::*sound);
// Plays a music from its start when it has stopped: called every frame, this
// loops it. Nothing without a sound device or for a music that did not open.
void loopMusic(sf::Music Audio::*music);
void stopMusic(sf::Music Audio::*music);

// A bold label in the shared font. Screens build theirs before their loop:
// laying out a text again every frame costs allocations and glyph work.
sf::Text makeLabel(const sf::String& text, unsigned size);
// Draws `t` at (x, y) in `colour` over a dark outline.
void drawOutlinedText(float x, float y, sf::Color colour, sf::RenderWindow& window, sf::Text& t);
void mainMenu(sf::RenderWindow& window);
void playerCountMenu(sf::RenderWindow& window);
void settingsScreen(sf::RenderWindow& window);
void rulesScreen(sf::RenderWindow& window);
int chooseButton(sf::RenderWindow& window, int playerNumber);
void playGame(sf::RenderWindow& window, int playerCount);
// One frame of the pause overlay. It takes the window's events meanwhile; a
// lost focus and every key release are handed on to toMatch.
void pauseMenu(sf::RenderWindow& window, int& selection, bool& paused,
               const std::function<void(const sf::Event&)>& toMatch);
