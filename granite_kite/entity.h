// Shared record of everything that sits in the arena: tiles, tanks and bullets.
#pragma once

struct Entity {
    float x = 0, y = 0;   // centre
    float vx = 0, vy = 0; // units per second
    float halfW = 0, halfH = 0;
    float texW = 0, texH = 0; // size of the sprite's texture rectangle
    float radius = 0;         // collision circle
};
