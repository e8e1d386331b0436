#include "safe_file.h"

#include <signal.h>

#include "safe_write.h"

namespace drizzlebox {

void (*replaceFileBeforeRename)() = nullptr;

namespace {

// Holds back the signals that end the program while it lives.
class HoldStopSignals {
public:
    HoldStopSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~HoldStopSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

} // namespace

bool replaceFile(const std::string& path, std::string_view bytes) {
    HoldStopSignals hold;
    safe_write::Options options;
    // A file that could not be opened for writing is not replaced either.
    options.onlyIfWritable = true;
    safe_write::File file;
    if (!file.Open(path, options) || !file.Write(bytes) || !file.Sync())
        return false;
    if (replaceFileBeforeRename)
        replaceFileBeforeRename();
    return file.Commit();
}

} // namespace drizzlebox
