// The train game.
#include "ApplicationMain.h"

int main() {
    return ApplicationMain::entry();
}
