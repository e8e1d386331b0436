// Program-wide resources and the screen loops of the tank game.
#pragma once

#include <SFML/Audio.hpp>
#include <SFML/Graphics.hpp>

#include <array>
#include <string>

// Everything the screens share. main owns the one instance and destroys it
// before returning, so the audio device closes while the program is still
// whole.
struct Globals {
    sf::Texture backgroundTexture;
    sf::Sprite background;
    sf::Font font;
    sf::SoundBuffer pencilBuffer, bubbleBuffer, buttonBuffer;
    sf::Sound pencilSound, buttonSound;
    std::array<sf::Sound, 4> bubbleSounds;
    sf::Music menuMusic, gameMusic;
    int soundVolume = 65;
    int musicVolume = 50;
    bool exitGame = false;
    sf::Text pauseContinue, pauseExit; // the pause menu's labels, built once
};

extern Globals* globals;

// Loads the shared assets into `g` and makes it the program's globals.
void loadGlobals(Globals& g);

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
void pauseMenu(sf::RenderWindow& window, int& selection, bool& paused);
