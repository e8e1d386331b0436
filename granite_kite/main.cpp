// Granite kite: a tank game for one to four players on one keyboard.
#include <cstdlib>
#include <ctime>
#include <memory>

#include "display_guard.h"
#include "screens.h"

int main() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!displayReachable())
        return 1;
    guardDisplayConnection();
    auto owned = std::make_unique<Globals>();
    {
        sf::ContextSettings settings(0, 0, 8, 1, 1);
        sf::RenderWindow window(sf::VideoMode::getDesktopMode(), "Granite kite",
                                sf::Style::Fullscreen, settings);
        window.setVerticalSyncEnabled(true);
        // One KeyPressed per press: the one-button control counts them.
        window.setKeyRepeatEnabled(false);

        loadGlobals(*owned);

        sf::View view(sf::FloatRect(0, 0, 960, 540));
        view.setSize(800, 450);
        view.setCenter(375, 225);
        window.setView(view);

        mainMenu(window);
    }
    globals = nullptr;
    owned.reset();
    return 0;
}
