// Music service state of the Quor engine. This build plays no music: the service
// only holds its stream, volume and player slots.
#pragma once

#include <cstdint>

struct TStream;
class TMusicPlayer;

class TMusic {
public:
    TMusic();
    virtual ~TMusic();
    TMusic(const TMusic&) = delete;
    TMusic& operator=(const TMusic&) = delete;

    TStream* FStream = nullptr;
    int32_t FVolume = 127;
    bool FOwner = false;
    TMusicPlayer* FPlayer = nullptr;
};
