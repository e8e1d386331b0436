// A host of libravenquill.so that exercises the media and data families from
// inside the engine's callbacks and prints what it sees:
//
//   rqmediahost ARCHIVE OGG WAV URL OUTDIR
//
// Loads a sample from the archive and plays it, streams the Ogg file, plays
// the WAV as looping MCI music, extracts the archive and downloads URL into
// OUTDIR, then runs until the sample has finished (the loop's housekeeping
// notices it) and stops.
#include <chrono>
#include <cstdio>
#include <string>

#include "ravenquill.h"

namespace {

const char* g_archive;
const char* g_ogg;
const char* g_wav;
const char* g_url;
std::string g_out;
uint16_t g_channel = 0xFFFF;
long g_frames = 0;
std::chrono::steady_clock::time_point g_start;

void Load() {
    std::printf("list %s\n", rqPackGetFileList(g_archive, ';'));
    uint32_t size = 0;
    uint8_t* text = rqPackLoadInMem(g_archive, "readme.txt", &size, nullptr);
    std::printf("readme %.*s\n", static_cast<int>(size), text ? reinterpret_cast<char*>(text) : "");
    rqPackReset(1);
    rqPackExtractFiles(g_archive, nullptr, -1, g_out.c_str());
    std::printf("sound %d\n", rqSoundInit(4));
    uint16_t id = rqSoundLoad(g_archive, "beep.wav");
    g_channel = rqSoundPlay(id, 0);
    std::printf("beep id %u channel %u playing %d\n", id, g_channel, rqSoundIsPlaying(g_channel));
    std::printf("ogg %d\n", rqOggLoad(g_ogg));
    rqOggPlay(1);
    std::printf("ogg playing %d\n", rqOggIsPlaying());
    rqMCIPlayFile(g_wav, 1);
    std::printf("session %d\n", rqInetSessionOpen());
    std::string file = g_out + "dl.bin";
    int ok = rqInetDownload(g_url, file.c_str());
    std::printf("download %d percent %u\n", ok, rqInetCurrentPercent());
    rqInetSessionClose();
    std::fflush(stdout);
    g_start = std::chrono::steady_clock::now();
}

void Frame() {
    ++g_frames;
    bool timeUp = std::chrono::steady_clock::now() - g_start > std::chrono::seconds(20);
    if (!rqSoundIsPlaying(g_channel) || timeUp) {
        std::printf("beep finished %d ogg playing %d\n", !timeUp, rqOggIsPlaying());
        rqStop();
    }
}

void Quit() {
    std::printf("quit\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: rqmediahost ARCHIVE OGG WAV URL OUTDIR\n");
        return 2;
    }
    g_archive = argv[1];
    g_ogg = argv[2];
    g_wav = argv[3];
    g_url = argv[4];
    g_out = argv[5];
    rqRegProc(nullptr, Load, nullptr, Frame, Quit);
    rqSetCaption("RQ Media");
    rqStart(160, 120, 0, 0, 0, 0, 1);
    std::printf("returned\n");
    return 0;
}
