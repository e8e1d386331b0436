// The two places where the game reaches outside its own rules: random numbers and
// the shared bubble sound. Tests replace them; the program wires them at start.
#pragma once

// Returns the next value of the game's random sequence (rand() unless replaced).
extern int (*randomSource)();
int gameRand();

// Index of the next of the four bubble sounds, cycling 0..3.
extern int bubbleIndex;
// Called with the sound index on every shot, bounce, hit and bullet collision.
extern void (*bubbleSink)(int index);
void playBubble();
