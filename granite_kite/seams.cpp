/*
 * Routes the game's randomness through a replaceable function and cycles four bubble sounds
 * through an optional sink.
 */
#include "seams.h"

#include <cstdlib>

static int systemRand() {
    return std::rand();
}

int (*randomSource)() = systemRand;
int gameRand() {
    return randomSource();
}

int bubbleIndex = 0;
void (*bubbleSink)(int) = nullptr;

void playBubble() {
    if (bubbleSink)
        bubbleSink(bubbleIndex);
    bubbleIndex = (bubbleIndex + 1) % 4;
}
