/*
 * Keeps a fixed table of sound channels that hold WAV samples and plays them through a shared
 * mixer. Loading puts a PCM sample's buffer into a free channel, and that channel's index becomes
 * the sample id. Playing reuses a stopped channel that carries the id, or duplicates the sample's
 * buffer into another free channel, and returns the channel index used. Each loop pass marks
 * finished channels stopped and frees duplicates some time after they stop; shutdown stops and
 * releases every channel and the audio output. All state lives in one function-local SoundState,
 * and loading, playing and the volume calls do nothing until rqSoundInit has succeeded.
 */
#include "rqDirectSound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"
#include "regular_file.h"
#include "rqEngine.h"
#include "rqFiles.h"
#include "rqPack.h"
#include "rqVorbisSound.h"

namespace {

// State shared by the whole sound family. While initialised, count equals channels.size(), and
// master holds the master volume in 0..100.
struct SoundState {
    bool initialised = false;
    bool enabled = false;
    int8_t master = 100;
    uint8_t count = 0;
    std::vector<TSndChannel> channels;
};

SoundState& S() {
    static SoundState state;
    return state;
}

// Runs during static initialisation, so the core's loop pass and shutdown reach this family
// through Hooks().
[[maybe_unused]] const bool kHooked = [] {
    rq::Hooks().soundMaintain = &SoundLoopPass;
    rq::Hooks().soundShutdown = &SoundShutdown;
    return true;
}();

// Sample ids and returned play handles are both channel indices, so one check serves both. Every
// index fails before init because count is then 0.
bool Valid(uint16_t channel) {
    return S().initialised && channel < S().count;
}

void FreeChannel(TSndChannel& c) {
    c.Buffer.reset();
    c.SampleId = kNoSound;
    c.IsSample = false;
    c.State = SndFree;
    c.StopTime = 0;
}

// DirectSound-style attenuation: trunc(3322 * log10(fraction)), at least -10000.
int32_t Attenuation(double fraction) {
    // Written as a negated greater-than so that NaN, zero and negative fractions all map to
    // silence. Example: 0.5 gives trunc(3322 × -0.30103) = trunc(-1000.02) = -1000.
    if (!(fraction > 0.0))
        return audio::kSilence;
    double db = std::trunc(3322.0 * std::log10(fraction));
    return db < audio::kSilence ? audio::kSilence : static_cast<int32_t>(db);
}

// Little-endian reads. The top byte is widened to unsigned before the 24-bit shift so it cannot
// land in an int's sign bit.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bytes of a sample file, from disk or from an archive entry.
class Source {
public:
    // Only a regular file opens: a folder is no sample, and a FIFO or a
    // device would block the game or never end.
    bool OpenFile(const std::string& path) {
        file_.reset(regular_file::OpenStream(rq::SystemPath(path)));
        return file_ != nullptr;
    }
    void OpenEntry(std::unique_ptr<PackStream> entry) { entry_ = std::move(entry); }
    size_t Read(void* dst, size_t n) {
        if (entry_)
            return entry_->Read(dst, n);
        return std::fread(dst, 1, n, file_.get());
    }
    // For a disk file, it seeks to the end and back, leaving the read position unchanged. Any
    // ftell or fseek failure reports 0, which caps the buffer size at nothing.
    size_t Remaining() {
        if (entry_)
            return entry_->Size() - entry_->Position();
        const long here = std::ftell(file_.get());
        if (here < 0 || std::fseek(file_.get(), 0, SEEK_END) != 0)
            return 0;
        const long end = std::ftell(file_.get());
        std::fseek(file_.get(), here, SEEK_SET);
        return end < here ? 0 : static_cast<size_t>(end - here);
    }

private:
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Close> file_;
    std::unique_ptr<PackStream> entry_;
};

// Returns the index of the channel the sample takes, or kNoSound. Every failure leaves that
// channel as it was found or freed.
uint16_t LoadSample(const char* packArg, const char* fileArg) {
    SoundState& s = S();
    if (!s.initialised)
        return kNoSound;
    std::string file = fileArg ? fileArg : "";
    int free = FindFreeChannel();
    if (free < 0) {
        rq::Log(rq::LogError, "Sound > Cannot Load Sample \"" + file + "\", No Free Channels");
        return kNoSound;
    }
    TSndChannel& c = s.channels[static_cast<size_t>(free)];
    Source src;
    if (!packArg) {
        if (!src.OpenFile(file)) {
            rq::Log(rq::LogError, "Sound > File Not Found: \"" + file + "\"");
            return kNoSound;
        }
    } else {
        auto entry = PackEntryStream(packArg, file.c_str(), nullptr);
        if (!entry) {
            rq::Log(rq::LogError, "Sound > File Not Found: \"" + file + "\"");
            return kNoSound;
        }
        src.OpenEntry(std::move(entry));
    }
    try {
        // Reads a fixed 44-byte header and takes its fields at set offsets: tag 20, channels 22,
        // rate 24, bits 34, data length 40. In a file shorter than 36 bytes the bits field stays
        // zero, so the check below rejects it.
        uint8_t h[44] = {};
        src.Read(h, sizeof h);
        uint16_t bits = Le16(h + 34);
        if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0 || bits < 8) {
            rq::Log(rq::LogError, "Sound > Wrong File Format: \"" + file + "\"");
            return kNoSound;
        }
        uint16_t tag = Le16(h + 20), channels = Le16(h + 22);
        uint32_t rate = Le32(h + 24), dataLength = Le32(h + 40);
        rq::Log(rq::LogStep, "Sound > \"" + file + "\" Details: [");
        rq::Log(rq::LogStep, "File size: " + std::to_string(Le32(h + 4)));
        rq::Log(rq::LogStep, "Chank1 size: " + std::to_string(Le32(h + 16)));
        rq::Log(rq::LogStep, "Format tag: " + std::to_string(tag));
        rq::Log(rq::LogStep, "Channels: " + std::to_string(channels));
        rq::Log(rq::LogStep, "Samples per second: " + std::to_string(rate));
        rq::Log(rq::LogStep, "Avg bytes per second: " + std::to_string(Le32(h + 28)));
        rq::Log(rq::LogStep, "Block align: " + std::to_string(Le16(h + 32)));
        rq::Log(rq::LogStep, "Bits per sample: " + std::to_string(bits));
        rq::Log(rq::LogStep, "Chunk2: " + std::string(reinterpret_cast<const char*>(h + 36), 4));
        rq::Log(rq::LogStep, "Chunk2 length: " + std::to_string(dataLength) + "]");

        // Only PCM that the mixer can play makes a buffer; a data length
        // beyond the end of the file gets no more memory than the file holds.
        c.Buffer.reset();
        // Example: the header claims 1,000,000 data bytes but only 4,000 follow the header, so the
        // buffer is sized to 4,000.
        size_t bytes = dataLength;
        size_t remaining = src.Remaining();
        if (bytes > remaining)
            bytes = remaining;
        std::shared_ptr<audio::Buffer> buffer;
        // Only format tag 1 with a rate from 1 to 200000 asks the mixer for a buffer. Any other
        // format leaves buffer null and takes the error path below.
        if (tag == 1 && rate > 0 && rate <= 200000)
            buffer = audio::SharedMixer().CreateBuffer(
                audio::Format{channels, static_cast<int>(rate), bits}, bytes);
        if (!buffer) {
            FreeChannel(c);
            rq::Log(rq::LogError, "Sound > Cannot Create Sound Buffer: \"" + file + "\"");
            return kNoSound;
        }
        uint8_t *p1 = nullptr, *p2 = nullptr;
        size_t n1 = 0, n2 = 0;
        // Locks the whole buffer but fills only the first region. A read shorter than n1 leaves
        // the rest of that region untouched.
        if (!buffer->Lock(0, buffer->Size(), &p1, &n1, &p2, &n2)) {
            FreeChannel(c);
            rq::Log(rq::LogError, "Sound > Lock Buffer Data: \"" + file + "\"");
            return kNoSound;
        }
        src.Read(p1, n1);
        buffer->Unlock();
        c.Buffer = std::move(buffer);
        // The sample's own channel carries its id. rqSoundPlay can then find it as a stopped
        // channel with that id, so the first play uses this buffer directly.
        c.SampleId = static_cast<uint16_t>(free);
        c.IsSample = true;
        c.State = SndStopped;
        // A sample plays at its own rate; rates past 16 bits are kept as 0,
        // which the buffer takes as its own rate.
        c.Frequency = static_cast<uint16_t>(rate > 0xFFFF ? 0 : rate);
        rq::Log(rq::LogStep, "Sound > Load Successful: \"" + file + "\"");
        return static_cast<uint16_t>(free);
    } catch (...) {
        FreeChannel(c);
        rq::Log(rq::LogError, "Sound > Not Loaded: \"" + file + "\"");
        return kNoSound;
    }
}

} // namespace

// The volume byte is read as signed, so 200 becomes -56 and is silent. Volume 100 with master 50
// gives a fraction of 0.05, which is trunc(3322 × -1.30103) = -4322.
int32_t SoundAttenuation(uint8_t volume, int8_t master) {
    int v = static_cast<int8_t>(volume);
    if (v > 100)
        v = 100;
    if (v <= 0)
        return audio::kSilence;
    return Attenuation(v * master / 10000.0);
}

bool SoundInitialised() {
    return S().initialised;
}
uint8_t SoundChannelCount() {
    return S().count;
}
// Checks against the vector itself, so before init it returns nullptr for every index.
const TSndChannel* SoundChannel(uint16_t index) {
    return index < S().channels.size() ? &S().channels[index] : nullptr;
}

namespace {

// A freed sample's channel stays a sample channel while duplicates still
// carry its id (so rqSoundStop reaches them and no later sample adopts
// them); once the last one is released the channel is free again.
bool FreedSampleInUse(const SoundState& s, size_t index) {
    for (size_t j = 0; j < s.channels.size(); ++j)
        if (j != index && s.channels[j].SampleId == index)
            return true;
    return false;
}

} // namespace

// Takes the lowest index that fits. A non-sample channel fits when free or stopped, so a stopped
// duplicate is taken over. A sample channel fits only after it has been freed and no duplicate
// still carries its index.
int FindFreeChannel() {
    const SoundState& s = S();
    for (size_t i = 0; i < s.channels.size(); ++i) {
        const TSndChannel& c = s.channels[i];
        if (!c.IsSample && (c.State == SndFree || c.State == SndStopped))
            return static_cast<int>(i);
        if (c.IsSample && c.State == SndFree && !FreedSampleInUse(s, i))
            return static_cast<int>(i);
    }
    return -1;
}

SoundLoopFn& SoundLoopExtra() {
    static SoundLoopFn extra = nullptr;
    return extra;
}

// The extra function, when set, runs after the maintenance once per loop pass.
void SoundLoopPass(uint32_t now) {
    SoundMaintain(now);
    if (SoundLoopExtra())
        SoundLoopExtra()();
}

// Acts only on channels whose buffer has finished. A sample channel just becomes stopped. A
// playing duplicate records its stop time, and a stopped duplicate is freed once more than
// kDuplicateKeepMs have passed. The unsigned difference stays correct across a timer wrap:
// stopping at 4294967000 and checking at 500 gives 796.
void SoundMaintain(uint32_t now) {
    SoundState& s = S();
    if (!s.initialised)
        return;
    for (TSndChannel& c : s.channels) {
        if (c.State == SndFree || !c.Buffer)
            continue;
        if (c.Buffer->IsPlaying())
            continue;
        if (c.IsSample) {
            c.State = SndStopped;
        } else if (c.State == SndPlaying) {
            c.StopTime = now;
            c.State = SndStopped;
        } else if (static_cast<uint32_t>(now - c.StopTime) > kDuplicateKeepMs) {
            FreeChannel(c);
        }
    }
}

// Every buffer is stopped before any channel is freed. Only sample channels count toward the log
// line, so freed duplicates are not included in the number.
void SoundShutdown() {
    SoundState& s = S();
    if (!s.initialised)
        return;
    OggFree();
    int samples = 0;
    for (TSndChannel& c : s.channels) {
        if (c.Buffer)
            c.Buffer->Stop();
    }
    for (TSndChannel& c : s.channels) {
        if (c.State == SndFree)
            continue;
        if (c.IsSample)
            ++samples;
        FreeChannel(c);
    }
    s.channels.clear();
    s.count = 0;
    audio::ReleaseOutput();
    s.enabled = false;
    s.initialised = false;
    if (samples > 0)
        rq::Log(rq::LogStep, "All Sounds Unloaded (" + std::to_string(samples) + ")");
}

// Calling it again shuts the old state down first. Requests below 3 channels get 3, and the byte
// argument limits the count to 255.
RQ_API rqBool rqSoundInit(uint8_t channels) {
    try {
        SoundState& s = S();
        if (s.initialised)
            SoundShutdown();
        if (!audio::AcquireOutput()) {
            rq::Log(rq::LogError, "Sound > Initialization Failed");
            return 0;
        }
        s.count = channels < 3 ? 3 : channels;
        s.channels.assign(s.count, TSndChannel{});
        s.master = 100;
        s.initialised = true;
        s.enabled = true;
        rq::Log(rq::LogStep, "Sound > Initialization Done");
        OggLoadLibraries();
        return 1;
    } catch (...) {
        return 0;
    }
}

RQ_API uint16_t rqSoundLoad(const char* pack, const char* file) {
    try {
        return LoadSample(pack, file);
    } catch (...) {
        return kNoSound;
    }
}

RQ_API uint16_t rqSoundPlay(uint16_t id, rqBool loop) {
    try {
        SoundState& s = S();
        if (!Valid(id) || !s.enabled || s.channels[id].State == SndFree)
            return kNoSound;
        int chosen = -1;
        for (size_t i = 0; i < s.channels.size(); ++i) {
            // A stopped channel carrying the id, either the sample itself or an earlier duplicate,
            // is reused before a new duplicate is made. This keeps the number of channels per
            // sample down.
            if (s.channels[i].SampleId == id && s.channels[i].State == SndStopped) {
                chosen = static_cast<int>(i);
                break;
            }
        }
        if (chosen < 0) {
            chosen = FindFreeChannel();
            if (chosen < 0)
                return kNoSound;
            TSndChannel& sample = s.channels[id];
            TSndChannel& dup = s.channels[static_cast<size_t>(chosen)];
            dup.SampleId = id;
            dup.Frequency = sample.Frequency;
            dup.IsSample = false;
            dup.State = SndPlaying;
            dup.Buffer.reset();
            if (sample.Buffer)
                dup.Buffer = sample.Buffer->Duplicate();
            // If the duplicate fails, the chosen channel is released at once, so it is not left
            // marked as playing.
            if (!dup.Buffer) {
                FreeChannel(dup);
                return kNoSound;
            }
        }
        TSndChannel& c = s.channels[static_cast<size_t>(chosen)];
        if (!c.Buffer)
            return kNoSound;
        c.Buffer->SetFrequency(c.Frequency);
        c.Buffer->Play(loop != 0);
        c.State = SndPlaying;
        return static_cast<uint16_t>(chosen);
    } catch (...) {
        return kNoSound;
    }
}

// Stops and rewinds every playing channel that carries the id. Their state stays SndPlaying until
// maintenance sees the buffer idle, and the copies are then freed as usual.
RQ_API void rqSoundStop(uint16_t id) {
    if (!Valid(id))
        return;
    for (TSndChannel& c : S().channels) {
        if (c.SampleId == id && c.State == SndPlaying && c.Buffer) {
            c.Buffer->Stop();
            c.Buffer->SetCurrentPosition(0);
        }
    }
}

RQ_API void rqSoundStopAll() {
    if (!S().initialised)
        return;
    for (TSndChannel& c : S().channels) {
        if (c.State == SndPlaying && c.Buffer) {
            c.Buffer->Stop();
            c.Buffer->SetCurrentPosition(0);
        }
    }
}

// Only a loaded sample channel is freed here; a duplicate's channel index passed as id does
// nothing.
RQ_API void rqSoundFree(uint16_t id) {
    if (!Valid(id))
        return;
    SoundState& s = S();
    TSndChannel& c = s.channels[id];
    if (!c.IsSample || c.State == SndFree)
        return;
    // Duplicates keep the id: they play on, rqSoundStop(id) still reaches
    // them, and the housekeeping releases them as usual.
    c.Buffer.reset();
    c.SampleId = kNoSound;
    c.State = SndFree;
    c.StopTime = 0;
}

RQ_API void rqSoundSetVolume(uint16_t channel, uint8_t volume) {
    if (!Valid(channel))
        return;
    TSndChannel& c = S().channels[channel];
    if (c.State != SndFree && c.Buffer)
        c.Buffer->SetVolume(SoundAttenuation(volume, S().master));
}

RQ_API void rqSoundVolumeAll(uint8_t volume) {
    SoundState& s = S();
    if (!s.initialised)
        return;
    int m = static_cast<int8_t>(volume);
    // The byte is read as signed, so 200 (which is -56) becomes master 0 and silences everything.
    s.master = static_cast<int8_t>(m < 0 ? 0 : (m > 100 ? 100 : m));
    // Uses the square of master, not master times a channel volume: master 50 gives 0.25, and
    // trunc(3322 × -0.60206) = -2000. This replaces every active channel's own volume.
    int32_t att = s.master == 0 ? audio::kSilence : Attenuation(s.master * s.master / 10000.0);
    for (TSndChannel& c : s.channels)
        if (c.State != SndFree && c.Buffer)
            c.Buffer->SetVolume(att);
}

RQ_API void rqSoundFreqAll(uint32_t frequency) {
    if (!S().initialised)
        return;
    // Only the low 16 bits are kept, so 70000 becomes 4464. The value is stored so that later
    // plays apply it again.
    uint16_t f = static_cast<uint16_t>(frequency & 0xFFFF);
    for (TSndChannel& c : S().channels) {
        if (c.State == SndFree)
            continue;
        c.Frequency = f;
        if (c.Buffer)
            c.Buffer->SetFrequency(f);
    }
}

RQ_API void rqSoundSetFrequency(uint16_t channel, uint16_t frequency) {
    if (!Valid(channel))
        return;
    TSndChannel& c = S().channels[channel];
    if (c.State == SndFree)
        return;
    c.Frequency = frequency;
    if (c.Buffer)
        c.Buffer->SetFrequency(frequency);
}

// Stays off before init. Turning it off blocks only new plays in rqSoundPlay; channels already
// playing go on.
RQ_API rqBool rqSoundEnable(rqBool on) {
    S().enabled = on != 0 && S().initialised;
    return S().enabled ? 1 : 0;
}

// Reports the recorded state, which can still say playing for a finished buffer until the next
// maintenance pass.
RQ_API rqBool rqSoundIsPlaying(uint16_t channel) {
    if (!Valid(channel))
        return 0;
    return S().channels[channel].State == SndPlaying ? 1 : 0;
}
