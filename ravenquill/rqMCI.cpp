/*
 * Plays one music file at a time on a numbered device and turns the end of play into an
 * MM_MCINOTIFY message for the engine window, whose handling calls MciReplay to restart a looping
 * file. rqMCIPlayFile stops any current music, opens the new one and gives it the next device id;
 * rqMCIStop releases the music and the output. Static initialisation registers the display-mode
 * switch, the replay hook and MciPoll with the engine.
 */
#include "rqMCI.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include "audio.h"
#include "rqDirectSound.h"
#include "rqVorbisSound.h"
#include "rqEngine.h"
#include "rqFiles.h"
#include "rqWindow.h"
#include "win.h"

namespace {

struct MciState {
    uint16_t device = 0;
    uint16_t lastId = 0;
    bool loop = false;
    std::unique_ptr<audio::Music> music;
};

MciState& M() {
    static MciState state;
    return state;
}

// The engine window's display, through the platform layer.
struct WindowDisplay : DisplayModeApi {
    bool Test(int width, int height, int, int frequency) override {
        return win::HasDisplayMode(width, height, frequency);
    }
    bool Apply(int width, int height, int, int frequency) override {
        win::Window* w = rq::EngineWindow();
        return w && w->EnterFullscreen(width, height, frequency);
    }
    void Restore() override {
        if (win::Window* w = rq::EngineWindow())
            w->LeaveFullscreen();
    }
};

// Runs during static initialisation, so the hooks are in place as soon as the library is loaded.
[[maybe_unused]] const bool kHooked = [] {
    rq::Hooks().setDisplayMode = &SetDisplayMode;
    rq::Hooks().mciReplay = &MciReplay;
    SoundLoopExtra() = &MciPoll;
    return true;
}();

} // namespace

uint16_t MciDevice() {
    return M().device;
}

void MciReplay() {
    MciState& m = M();
    if (m.loop && m.device != 0 && m.music)
        m.music->Play(true);
}

void MciPoll() {
    MciState& m = M();
    if (m.device == 0 || !m.music || !m.music->TakeEndNotice())
        return;
    // The message carries the device id. Without an engine window no message can arrive, so the
    // replay runs here directly.
    if (win::Window* w = rq::EngineWindow())
        win::PostMessage(win::Message{w, rq::MM_MCINOTIFY, rq::MCI_NOTIFY_SUCCESSFUL, m.device});
    else
        MciReplay();
}

RQ_API void rqMCIStop() {
    try {
        MciState& m = M();
        if (m.device == 0)
            return;
        m.music.reset();
        audio::ReleaseOutput();
        m.device = 0;
    } catch (...) {
    }
}

RQ_API void rqMCIPlayFile(const char* fileArg, rqBool loop) {
    try {
        std::string file = fileArg ? fileArg : "";
        std::string path = rq::SystemPath(file);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            rq::Log(rq::LogError, "Stream Sound > File Not Found: \"" + file + "\"");
            return;
        }
        MciState& m = M();
        // Set before rqMCIStop, which leaves it untouched; MciReplay reads it later.
        m.loop = loop != 0;
        rqMCIStop();
        // The device is chosen by the file's contents; an open failure is silent.
        if (!audio::AcquireOutput())
            return;
        // Opening reads only the file's header: the music is decoded as it plays.
        auto music = audio::Music::Open(path, OggLibraryName());
        if (!music) {
            audio::ReleaseOutput();
            return;
        }
        m.music = std::move(music);
        // Ids count up and skip 0, which means no device: after 65535 the next id is 1.
        if (++m.lastId == 0)
            m.lastId = 1;
        m.device = m.lastId;
        m.music->Play(true);
        rq::Log(rq::LogStep, "Stream Sound > Play File: \"" + file + "\"");
    } catch (...) {
    }
}

bool SetDisplayModeWith(DisplayModeApi& api, int width, int height, int bits, uint8_t frequency) {
    if (api.Test(width, height, bits, frequency) && api.Apply(width, height, bits, frequency))
        return true;
    // For example, 75 Hz is tested and applied first. If that fails, the default rate 0 is tried;
    // if that fails too, Restore returns to the stored mode and the result is still true.
    if (frequency > 0)
        return SetDisplayModeWith(api, width, height, bits, 0);
    api.Restore();
    return true;
}

bool SetDisplayMode(uint8_t frequency) {
    try {
        const rq::DisplaySettings& d = rq::Engine().display;
        WindowDisplay display;
        return SetDisplayModeWith(display, d.width, d.height, d.colorDepth, frequency);
    } catch (...) {
        // An exception also reports success, like every other path.
        return true;
    }
}
