/*
 * Runs the menus and the match screen on one window. Each screen has its own loop that polls
 * events, draws frames and returns to its caller: the main menu leads to the player count menu,
 * which runs playGame and then falls back. Shared state (font, background, pause labels, volumes,
 * exitGame and the optional Audio) lives in the Globals that loadGlobals points globals at, so
 * loadGlobals must run before any screen or label. When no sound device is found, Audio stays
 * null, and every sound and music call here then does nothing.
 */
#include "screens.h"

#include <array>
#include <cmath>
#include <vector>

#include "match.h"
#include "seams.h"

// Set by loadGlobals; makeLabel, the screens and the bubble sink all read through it.
Globals* globals = nullptr;

namespace {

const sf::Color kItem(100, 100, 100);
const sf::Color kSelected(40, 40, 130);
const sf::Color kOutline(30, 30, 30);
const sf::Color kPauseItem(200, 200, 200);
const sf::Color kPauseSelected(50, 50, 255);
const sf::Color kRulesText(85, 85, 85);
const sf::Color kMenuBackground(230, 230, 230, 255);
const sf::Color kMatchBackground(0, 0, 10, 255);

using Key = sf::Keyboard::Key;

// Pictures are loaded through sf::Image; a missing file leaves the texture empty.
void loadTexture(sf::Texture& texture, const char* path, bool smooth = true) {
    sf::Image image;
    loadImage(image, path);
    texture.loadFromImage(image);
    texture.setSmooth(smooth);
}

void playBubbleSound(int index) {
    // Installed as the bubble sink; it does nothing when globals is cleared or there is no sound
    // device.
    if (globals && globals->audio)
        globals->audio->bubbleSounds[static_cast<size_t>(index)].play();
}

void applySoundVolume() {
    Globals& g = *globals;
    if (!g.audio)
        return;
    // One volume, 0 to 100 in steps of 5 from the settings screen, goes to every sound object, the
    // bubble copies included.
    float v = static_cast<float>(g.soundVolume);
    g.audio->pencilSound.setVolume(v);
    g.audio->buttonSound.setVolume(v);
    for (sf::Sound& s : g.audio->bubbleSounds)
        s.setVolume(v);
}

void applyMusicVolume() {
    Globals& g = *globals;
    if (!g.audio)
        return;
    g.audio->menuMusic.setVolume(static_cast<float>(g.musicVolume));
    g.audio->gameMusic.setVolume(static_cast<float>(g.musicVolume));
}

// SFML reports a missing device once when its first sound object is made and
// then again at every call into a sound. A sound buffer made while its
// messages are held back tells: it makes none when sound works.
std::string soundProblem() {
    // held gives SFML's stream back when it leaves this scope, before the text is returned; an
    // empty result means sound works.
    std::string first;
    {
        HeldErrors held;
        { sf::SoundBuffer probe; }
        first = held.text();
    }
    // Only the first line is kept; with no newline, find returns npos and the whole text is kept.
    return first.substr(0, first.find('\n'));
}

// Common frame start of the menu screens.
void beginFrame(sf::RenderWindow& window) {
    window.clear(sf::Color::Black);
    window.draw(globals->background);
}

} // namespace

void loadGlobals(Globals& g) {
    // Set first, because makeLabel below reads the font through globals.
    globals = &g;
    loadTexture(g.backgroundTexture, "images/background.png");
    g.background.setTexture(g.backgroundTexture);
    // The background texture is shown over 1920 by 1080 units from (-100, -100), which covers the
    // 800 by 450 view.
    g.background.setTextureRect(sf::IntRect(0, 0, 1920, 1080));
    g.background.setPosition(-100, -100);
    g.background.setColor(kMenuBackground);
    // fontBytes lives in Globals beside the font, as loadFont requires.
    loadFont(g.font, g.fontBytes, "font.ttf");
    g.pauseContinue = makeLabel("Continue", 60);
    g.pauseExit = makeLabel("Exit", 60);

    bubbleIndex = 0;
    // The bubble sink is installed before the sound check, so a silent game still has one, and it
    // then does nothing.
    bubbleSink = playBubbleSound;
    std::string problem = soundProblem();
    if (!problem.empty()) {
        sf::err() << "No sound: " << problem << "; the game plays silent" << std::endl;
        // Returning here leaves audio null, which every sound and music call checks.
        return;
    }
    g.audio = std::make_unique<Audio>();
    Audio& a = *g.audio;
    loadSoundBuffer(a.pencilBuffer, "Sound/Effects/pencil.wav");
    loadSoundBuffer(a.bubbleBuffer, "Sound/Effects/bubble.wav");
    loadSoundBuffer(a.buttonBuffer, "Sound/Effects/button.wav");
    // The buffers are loaded before the sounds point at them; all bubble sounds share one buffer.
    a.pencilSound.setBuffer(a.pencilBuffer);
    a.buttonSound.setBuffer(a.buttonBuffer);
    for (sf::Sound& s : a.bubbleSounds)
        s.setBuffer(a.bubbleBuffer);
    applySoundVolume();
    openMusic(a.menuMusic, a.menuStream, "Sound/Music/CedarNotes.ogg");
    openMusic(a.gameMusic, a.gameStream, "Sound/Music/WillowHum.ogg");
    applyMusicVolume();
}

void playSound(sf::Sound Audio::*sound) {
    if (globals->audio)
        (globals->audio.get()->*sound).play();
}

void loopMusic(sf::Music Audio::*music) {
    if (!globals->audio)
        return;
    // Called every frame by the screens, this restarts a music once it has stopped, which is how
    // it loops.
    sf::Music& m = globals->audio.get()->*music;
    // A music that did not open has no channels; playing it would fail and
    // say so every frame.
    if (m.getChannelCount() > 0 && m.getStatus() == sf::SoundSource::Stopped)
        m.play();
}

void stopMusic(sf::Music Audio::*music) {
    if (globals->audio)
        (globals->audio.get()->*music).stop();
}

sf::Text makeLabel(const sf::String& text, unsigned size) {
    sf::Text t(text, globals->font, size);
    t.setStyle(sf::Text::Bold);
    return t;
}

void drawOutlinedText(float x, float y, sf::Color colour, sf::RenderWindow& window, sf::Text& t) {
    // The outline is the text drawn 25 times in the outline colour, at every offset from -2 to 2
    // on both axes, then once in colour on top; t keeps that colour and position afterwards.
    t.setFillColor(kOutline);
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            t.setPosition(x + dx, y + dy);
            window.draw(t);
        }
    }
    t.setFillColor(colour);
    t.setPosition(x, y);
    window.draw(t);
}

void mainMenu(sf::RenderWindow& window) {
    Globals& g = *globals;
    static const char* const items[4] = {"Start", "Settings", "Rules", "Exit"};
    sf::Text title = makeLabel("Granite kite", 70);
    std::array<sf::Text, 4> labels;
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i] = makeLabel(items[i], 60);
    int selection = 0;
    while (window.isOpen()) {
        sf::Event e;
        while (window.pollEvent(e)) {
            if (e.type != sf::Event::KeyPressed)
                continue;
            switch (e.key.code) {
            case Key::Down:
                playSound(&Audio::buttonSound);
                // Up adds 3 rather than subtracting 1, so 0 wraps to 3 without a negative
                // remainder.
                selection = (selection + 1) % 4;
                break;
            case Key::Up:
                playSound(&Audio::buttonSound);
                selection = (selection + 3) % 4;
                break;
            case Key::Escape:
                window.close();
                break;
            case Key::Return:
                playSound(&Audio::pencilSound);
                if (selection == 0) {
                    // exitGame is cleared before a match, so an Exit chosen in the last match does
                    // not end the next one at once.
                    g.exitGame = false;
                    playerCountMenu(window);
                } else if (selection == 1) {
                    settingsScreen(window);
                } else if (selection == 2) {
                    rulesScreen(window);
                } else {
                    window.close();
                }
                break;
            default:
                break;
            }
            // A nested screen or Escape may have closed the window; the remaining events are
            // dropped and the loop ends.
            if (!window.isOpen())
                break;
        }
        if (!window.isOpen())
            break;
        loopMusic(&Audio::menuMusic);
        beginFrame(window);
        drawOutlinedText(25, 30, kItem, window, title);
        for (int i = 0; i < 4; ++i)
            drawOutlinedText(50, 110.f + 60.f * i, kItem, window, labels[i]);
        // Every label is drawn in the plain colour, then the selected one again on top in the
        // selected colour.
        drawOutlinedText(50, 110.f + 60.f * selection, kSelected, window, labels[selection]);
        window.display();
    }
}

void playerCountMenu(sf::RenderWindow& window) {
    Globals& g = *globals;
    static const char* const items[5] = {"1 players", "2 players", "3 players", "4 players",
                                         "Back"};
    std::array<sf::Text, 5> labels;
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i] = makeLabel(items[i], 60);
    int selection = 0;
    while (window.isOpen()) {
        sf::Event e;
        while (window.pollEvent(e)) {
            if (e.type != sf::Event::KeyPressed)
                continue;
            switch (e.key.code) {
            case Key::Down:
                playSound(&Audio::buttonSound);
                selection = (selection + 1) % 5;
                break;
            case Key::Up:
                playSound(&Audio::buttonSound);
                selection = (selection + 4) % 5;
                break;
            case Key::Escape:
                return;
            case Key::Return:
                playSound(&Audio::pencilSound);
                if (selection == 4)
                    return;
                g.exitGame = false;
                // Selections 0 to 3 are the player count less one; after the match, this menu
                // returns straight to the main menu.
                playGame(window, selection + 1);
                return;
            default:
                break;
            }
        }
        beginFrame(window);
        for (int i = 0; i < 5; ++i)
            drawOutlinedText(50, 60.f + 60.f * i, i == selection ? kSelected : kItem, window,
                             labels[i]);
        window.display();
    }
}

void settingsScreen(sf::RenderWindow& window) {
    Globals& g = *globals;
    static const char* const items[3] = {"Music", "Sound", "Back"};
    sf::Text title = makeLabel("Settings", 70);
    std::array<sf::Text, 3> labels;
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i] = makeLabel(items[i], 60);
    sf::Text musicValue = makeLabel("", 60), soundValue = makeLabel("", 60);
    int shownMusic = -1, shownSound = -1;
    sf::Texture barTexture;
    loadTexture(barTexture, "images/background.png", false);
    sf::Sprite musicBar(barTexture), soundBar(barTexture);
    musicBar.setColor(sf::Color(20, 20, 100, 255));
    soundBar.setColor(sf::Color(20, 20, 100, 255));
    musicBar.setPosition(280, 190);
    soundBar.setPosition(280, 250);
    int selection = 0;
    while (window.isOpen()) {
        sf::Event e;
        while (window.pollEvent(e)) {
            if (e.type != sf::Event::KeyPressed)
                continue;
            switch (e.key.code) {
            case Key::Escape:
            case Key::Return:
                playSound(&Audio::pencilSound);
                return;
            case Key::Left:
            case Key::Right: {
                // Left and Right step the selected volume by 5, never past 0 or 100 when it starts
                // on a multiple of 5; on Back only the click plays.
                int step = e.key.code == Key::Left ? -5 : 5;
                auto canStep = [step](int v) { return step < 0 ? v > 0 : v < 100; };
                if (selection == 0 && canStep(g.musicVolume)) {
                    g.musicVolume += step;
                    applyMusicVolume();
                } else if (selection == 1 && canStep(g.soundVolume)) {
                    g.soundVolume += step;
                    applySoundVolume();
                }
                playSound(&Audio::buttonSound);
                break;
            }
            case Key::Up:
                playSound(&Audio::buttonSound);
                // Up adds 2, so 0 wraps to 2.
                selection = (selection + 2) % 3;
                break;
            case Key::Down:
                playSound(&Audio::buttonSound);
                selection = (selection + 1) % 3;
                break;
            default:
                break;
            }
        }
        loopMusic(&Audio::menuMusic);
        beginFrame(window);
        // The number strings are rebuilt only when a volume changes.
        if (shownMusic != g.musicVolume) {
            shownMusic = g.musicVolume;
            musicValue.setString(std::to_string(shownMusic));
        }
        if (shownSound != g.soundVolume) {
            shownSound = g.soundVolume;
            soundValue.setString(std::to_string(shownSound));
        }
        drawOutlinedText(25, 90, kItem, window, title);
        for (int i = 0; i < 3; ++i)
            drawOutlinedText(50, 170.f + 60.f * i, kItem, window, labels[i]);
        drawOutlinedText(50, 170.f + 60.f * selection, kSelected, window, labels[selection]);
        drawOutlinedText(650, 170, kSelected, window, musicValue);
        drawOutlinedText(650, 230, kSelected, window, soundValue);
        // The bar is three units wide per volume point: 100 gives 300.
        musicBar.setTextureRect(sf::IntRect(0, 0, g.musicVolume * 3, 50));
        soundBar.setTextureRect(sf::IntRect(0, 0, g.soundVolume * 3, 50));
        window.draw(musicBar);
        window.draw(soundBar);
        window.display();
    }
}

void rulesScreen(sf::RenderWindow& window) {
    sf::Texture panelTexture, tankTexture;
    // These textures are loaded on each visit and freed on leaving.
    loadTexture(panelTexture, "images/parametrs.png");
    loadTexture(tankTexture, "images/tank3.png");
    sf::Sprite frame(panelTexture, sf::IntRect(0, 0, 40, 30));
    sf::Sprite hpBar(panelTexture, sf::IntRect(0, 0, 40, 20));
    sf::Sprite reloadBar(panelTexture, sf::IntRect(40, 19, 40, 11));
    sf::Sprite arrow(panelTexture, sf::IntRect(0, 29, 31, 31));
    sf::Sprite tank(tankTexture, sf::IntRect(0, 0, 50, 50));
    hpBar.setColor(sf::Color(0, 255, 0));
    arrow.setOrigin(15, 15);
    tank.setOrigin(18, 25);
    for (sf::Sprite* s : {&frame, &hpBar, &reloadBar, &arrow, &tank})
        s->setScale(1.5f, 1.5f);
    frame.setPosition(35, 150);
    hpBar.setPosition(35, 150);
    reloadBar.setPosition(35, 180);
    arrow.setPosition(65, 65);
    tank.setPosition(65, 300);
    static const char* const text =
        "The arrows show \nthe tank turning side.\nThe upper bar shows HP.\nThe lower one shows "
        "recharging time.\n\nUse one tap to start your tank turning.\nWhile tank is turning, "
        "\nuse long press\nfor going ahead \nor double tap for shooting.";
    sf::Text rules = makeLabel(text, 30);
    sf::Clock clock;
    float accumulated = 0;
    float d = 1;
    while (window.isOpen()) {
        sf::Event e;
        while (window.pollEvent(e)) {
            if (e.type == sf::Event::KeyPressed &&
                (e.key.code == Key::Escape || e.key.code == Key::Return)) {
                playSound(&Audio::pencilSound);
                return;
            }
        }
        float dt = clock.restart().asSeconds();
        accumulated += dt;
        // The sample tank turns at 50 degrees a second; every 7 seconds the direction flips and
        // the arrow is mirrored by a negative x scale to show the new turning side.
        tank.rotate(50 * dt * d);
        if (accumulated > 7) {
            d = -d;
            accumulated = 0;
            arrow.setScale(d * 1.5f, 1.5f);
        }
        beginFrame(window);
        window.draw(arrow);
        window.draw(frame);
        window.draw(hpBar);
        window.draw(reloadBar);
        window.draw(tank);
        drawOutlinedText(175, 20, kRulesText, window, rules);
        window.display();
    }
}

int chooseButton(sf::RenderWindow& window, int playerNumber) {
    sf::Text prompt =
        makeLabel("Player " + std::to_string(playerNumber) + " choose your button", 50);
    sf::Clock clock;
    while (window.isOpen()) {
        sf::Event e;
        while (window.pollEvent(e)) {
            if (e.type == sf::Event::Closed) {
                window.close();
                // Closing the window gives Space; with the window closed, any later call skips its
                // loop and returns 0.
                return Key::Space;
            }
            // Any pressed key is taken, Escape or a key another player already chose included;
            // players sharing a key all act on it.
            if (e.type == sf::Event::KeyPressed)
                return e.key.code;
        }
        float t = clock.getElapsedTime().asSeconds();
        if (t > 0.9f) {
            clock.restart();
            t = 0;
        }
        // The prompt brightens over each 0.9 seconds: at t = 0.9 red and green reach 82 and blue
        // 178, then it starts again at 10, 10, 70.
        auto rg = static_cast<sf::Uint8>(10 + static_cast<int>(80 * t));
        auto b = static_cast<sf::Uint8>(70 + static_cast<int>(120 * t));
        beginFrame(window);
        drawOutlinedText(35, 190, sf::Color(rg, rg, b), window, prompt);
        window.display();
    }
    return 0;
}

void pauseMenu(sf::RenderWindow& window, int& selection, bool& paused,
               const std::function<void(const sf::Event&)>& toMatch) {
    Globals& g = *globals;
    sf::Event e;
    // While paused, this is the only event loop, since playGame polls events only when not paused.
    while (window.pollEvent(e)) {
        // A lost focus or any release goes to the match first, so keys held when the pause began
        // are still let go.
        if (e.type == sf::Event::LostFocus || e.type == sf::Event::KeyReleased)
            toMatch(e);
        if (e.type != sf::Event::KeyPressed)
            continue;
        switch (e.key.code) {
        case Key::Down:
            playSound(&Audio::buttonSound);
            selection = (selection + 1) % 2;
            break;
        case Key::Up:
            playSound(&Audio::buttonSound);
            selection = selection - 1 < 0 ? 1 : selection - 1;
            break;
        case Key::Escape:
            playBubble();
            paused = false;
            break;
        case Key::Return:
            playBubble();
            // Continue resumes, but after a match has ended, endCheck pauses again on the next
            // frame, so only Exit leaves.
            if (selection == 0) {
                g.exitGame = false;
                paused = false;
            } else {
                // exitGame ends playGame's loop before its next frame.
                g.exitGame = true;
            }
            break;
        default:
            break;
        }
    }
    // A dim, translucent copy of the background is drawn over the match as the overlay; its colour
    // is then set back for the next frame.
    g.background.setColor(sf::Color(20, 20, 20, 90));
    window.draw(g.background);
    drawOutlinedText(120, 140, kPauseItem, window, g.pauseContinue);
    drawOutlinedText(120, 200, kPauseItem, window, g.pauseExit);
    drawOutlinedText(120, selection == 0 ? 140.f : 200.f, kPauseSelected, window,
                     selection == 0 ? g.pauseContinue : g.pauseExit);
    g.background.setColor(kMatchBackground);
}

void playGame(sf::RenderWindow& window, int playerCount) {
    Globals& g = *globals;
    const int K = playerCount;
    // These are declared before match, which keeps references to two of them, so they are
    // destroyed after it.
    sf::Texture tankTexture, barrierTexture, bulletTexture, panelTexture;
    loadTexture(tankTexture, "images/tank3.png");
    loadTexture(barrierTexture, "images/barrier.png");
    loadTexture(bulletTexture, "images/bullet.png");
    loadTexture(panelTexture, "images/parametrs.png");
    auto makeText = [&g](sf::Color colour, float x) {
        sf::Text t;
        t.setFont(g.font);
        t.setCharacterSize(40);
        t.setStyle(sf::Text::Bold);
        t.setFillColor(colour);
        t.setPosition(x, 0);
        return t;
    };
    sf::Text timerText = makeText(sf::Color::White, 325);
    sf::Text killsText = makeText(sf::Color::White, 120);
    sf::Text countdownText = makeText(sf::Color(255, 0, 0), 500);

    Match match(tankTexture, barrierTexture, bulletTexture, K);
    std::vector<HudPanel> panels(static_cast<size_t>(K));
    for (int i = 0; i < K; ++i)
        panels[static_cast<size_t>(i)].place(panelTexture, i + 1);

    // The clock starts before the buttons are chosen; the 0.1 cap on dt below keeps that wait out
    // of the first update.
    sf::Clock frameClock;
    std::vector<int> keys;
    for (int i = 1; i <= K; ++i)
        keys.push_back(chooseButton(window, i));

    g.background.setColor(kMatchBackground);
    bool paused = false;
    int pauseSelection = 0;
    // mainMenu's loopMusic starts this music again once the match is over.
    stopMusic(&Audio::menuMusic);
    std::string shownClock, shownKills, shownCountdown;
    // A text's string is rebuilt only when its content changes.
    auto setText = [](sf::Text& t, std::string& shown, const std::string& now) {
        if (shown != now) {
            shown = now;
            t.setString(now);
        }
    };

    // A key let go while paused, or a lost focus, lets go of the keys held.
    const std::function<void(const sf::Event&)> pausedEvent = [&match, &keys](const sf::Event& e) {
        if (e.type == sf::Event::LostFocus)
            match.releaseHeldKeys(keys);
        else
            match.handlePausedKeyEvent(e, keys);
    };

    while (window.isOpen() && !g.exitGame) {
        if (!paused) {
            sf::Event e;
            while (window.pollEvent(e)) {
                if (e.type == sf::Event::Closed) {
                    window.close();
                    continue;
                }
                if (e.type == sf::Event::LostFocus) {
                    match.releaseHeldKeys(keys);
                    continue;
                }
                if (e.type != sf::Event::KeyPressed && e.type != sf::Event::KeyReleased)
                    continue;
                // Escape goes to the match before pausing, so if a player chose it, the press is
                // held and its release under the pause still reaches that tank.
                match.handleKeyEvent(e, keys);
                if (e.type == sf::Event::KeyPressed && e.key.code == Key::Escape) {
                    paused = true;
                    pauseSelection = 0;
                    playBubble();
                }
            }
        }
        if (!window.isOpen())
            break;
        loopMusic(&Audio::gameMusic);
        // dt is capped at 0.1 seconds, so a long stall moves nothing further than a tenth of a
        // second would; it is 0 while paused, which also stops the clock and the wave wait.
        float dt = std::min(frameClock.restart().asSeconds(), 0.1f);
        if (paused)
            dt = 0;

        // A finished match pauses itself, which brings up the pause menu below.
        if (match.endCheck(dt))
            paused = true;

        window.clear(sf::Color::Black);
        window.draw(g.background);
        // update runs after the background and before the pieces are drawn, so they show where
        // this frame leaves them.
        match.update(dt);

        match.arena.draw(window);
        for (const Bullet& b : match.bullets)
            window.draw(b.sprite);
        for (const Mob& m : match.mobs)
            if (!m.dead)
                window.draw(m.getSprite());
        for (int i = 0; i < K; ++i) {
            const Tank& p = match.players[static_cast<size_t>(i)];
            if (p.dead)
                continue;
            window.draw(p.getSprite());
            // Each living player's panel is drawn from that player's tank.
            panels[static_cast<size_t>(i)].draw(window, p);
        }

        match.gameTime += dt;
        setText(timerText, shownClock, formatClock(match.gameTime));
        window.draw(timerText);
        // Kills and the wave countdown belong only to the one-player match; the countdown shows
        // while no computer tank is alive.
        if (K == 1) {
            setText(killsText, shownKills, std::to_string(match.kills));
            window.draw(killsText);
            if (match.aliveMobs == 0) {
                setText(countdownText, shownCountdown,
                        std::to_string(waveCountdown(match.waveTimer)));
                window.draw(countdownText);
            }
        }
        if (paused)
            pauseMenu(window, pauseSelection, paused, pausedEvent);
        window.display();
    }

    // The background goes back to its menu colour for the screens that follow.
    g.background.setColor(kMenuBackground);
    stopMusic(&Audio::gameMusic);
}
