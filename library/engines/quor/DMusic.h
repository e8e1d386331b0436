// Music service state of the Quor engine. This build plays no music: the service
// only holds its stream, volume and player slots.
#pragma once

#include <cstdint>

struct TStream;

// What a music back end would implement; this build has none.
class TMusicPlayer {
public:
    virtual ~TMusicPlayer() = default;
    virtual bool OnLoad(TStream*) { return false; }
    virtual void OnPlay() {}
    virtual void OnStop() {}
    virtual void OnPause() {}
    virtual void OnUpdate() {}
    virtual void SetVolume(int32_t) {}
    virtual int32_t GetVolume() { return 0; }
};

class TMusicLoader {
public:
    virtual ~TMusicLoader() = default;
    virtual void Load(TStream*) {}
};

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
