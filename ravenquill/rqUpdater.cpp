#include "rqUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "inet.h"
#include "rqFiles.h"
#include "rqUtils.h"

namespace {

struct InetState {
    std::mutex mutex; // session and texts; never held while a download reads
    std::unique_ptr<inet::Session> session;
    std::chrono::milliseconds stall = inet::kStallTimeout;
    std::string currentFile;
    std::atomic<uint8_t> percent{0};
    std::atomic<bool> downloading{false};
};

// The URL as the log shows it: a password in its user part is masked, so a
// log that players send along with bug reports carries no credentials.
std::string UrlForLog(const std::string& url) {
    size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    size_t at = url.rfind('@', end);
    if (at == std::string::npos || at < start || at >= end)
        return url;
    size_t colon = url.find(':', start);
    if (colon == std::string::npos || colon > at)
        return url; // a user name alone is no secret
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

InetState& S() {
    static InetState state;
    return state;
}

// Closes an open session, ending whatever its requests wait for; with the
// mutex held.
void CloseSession(InetState& s) {
    if (!s.session)
        return;
    s.session->Abort();
    s.session.reset();
    s.currentFile.clear();
    s.percent = 0;
    rq::Log(rq::LogStep, "Inet > Session is Closed");
}

bool Download(const std::string& url, const std::string& localFile) {
    InetState& s = S();
    auto fail = [&] {
        rq::Log(rq::LogError, "Inet > Cannot Download File: \"" + localFile + "\"");
        return false;
    };
    inet::Session session;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.session || url.empty() || localFile.empty() || s.downloading)
            return false;
        session = *s.session;
    }
    // Opening may wait for the server: the lock stays free for a close meanwhile.
    std::unique_ptr<inet::Request> request = inet::Request::Open(session, url, true);
    if (!request)
        return fail();
    {
        // A session closed while the answer was awaited took the download
        // with it: the file name stays cleared.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.session)
            return fail();
        s.currentFile = url;
    }
    uint64_t expected = 0;
    if (!request->ContentLength(expected)) {
        rq::Log(rq::LogError, "Inet > Cannot Receive the Size of a File: " + UrlForLog(url));
        return fail();
    }
    // Error pages are not downloads.
    if (request->Status() < 200 || request->Status() > 299)
        return fail();
    // The body goes to a temporary file beside the target that replaces it
    // only when the whole body arrived: a failed or aborted download drops
    // what it received and leaves an existing file as it was.
    rq::AtomicFile file;
    if (!rq::CreateFoldersFor(localFile) || !file.Open(rq::SystemPath(localFile)))
        return fail();
    {
        // A close that came in while the answer was awaited ends it here.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.session)
            return fail();
        s.downloading = true;
    }
    uint64_t received = 0;
    char chunk[kInetChunk];
    for (;;) {
        long n = request->Read(chunk, sizeof chunk, &s.downloading);
        if (!s.downloading) {
            file.Abort();
            rq::Log(rq::LogStep, "Inet > Session Was Aborted!");
            request.reset();
            std::lock_guard<std::mutex> lock(s.mutex);
            CloseSession(s);
            return false;
        }
        if (n < 0) {
            file.Abort();
            s.downloading = false;
            return fail();
        }
        if (n == 0)
            break;
        received += static_cast<uint64_t>(n);
        if (expected > 0) {
            uint64_t p = received * 100 / expected;
            s.percent = static_cast<uint8_t>(p > 100 ? 100 : p);
        }
        if (!file.Write(chunk, static_cast<size_t>(n))) {
            file.Abort();
            s.downloading = false;
            return fail();
        }
    }
    s.downloading = false;
    request.reset();
    // A body shorter than announced is a broken download, not a success.
    if (received < expected || !file.Commit()) {
        file.Abort();
        return fail();
    }
    rq::Log(rq::LogStep, "Inet > Download File Successful: \"" + localFile + "\" (" +
                             ShortByteCount(expected) + ")");
    return true;
}

} // namespace

void InetSetStallTimeout(std::chrono::milliseconds timeout) {
    InetState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stall = timeout;
    if (s.session)
        s.session->SetStallTimeout(timeout);
}

std::string ShortByteCount(uint64_t bytes) {
    static const char kLetters[] = {'k', 'M', 'G', 'T'};
    double value = static_cast<double>(bytes);
    int letter = -1;
    while (value >= 1024.0 && letter < 3) {
        value /= 1024.0;
        ++letter;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::nearbyint(value * 100.0) / 100.0);
    std::string out = text;
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    if (letter >= 0)
        out += kLetters[letter];
    return out;
}

RQ_API rqBool rqInetSessionOpen() {
    try {
        inet::Connection c = inet::ConnectedState();
        if (c == inet::Connection::None) {
            rq::Log(rq::LogError, "Inet > Internet Worked?");
            return 0;
        }
        if (c == inet::Connection::Unknown)
            return 0;
        InetState& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto session = inet::Session::Open("Ravenquill Updater");
        if (!session)
            return 0;
        session->SetStallTimeout(s.stall);
        s.session = std::move(session);
        s.currentFile.clear();
        s.percent = 0;
        rq::Log(rq::LogStep, "Inet > Session is Open");
        return 1;
    } catch (...) {
        return 0;
    }
}

RQ_API rqBool rqInetIsFileExists(const char* url) {
    try {
        InetState& s = S();
        inet::Session session;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.session || !url)
                return 0;
            session = *s.session;
        }
        auto request = inet::Request::Open(session, url, false);
        if (!request)
            return 0;
        return request->Status() == 200 || request->Status() == 401 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

RQ_API rqBool rqInetDownload(const char* url, const char* localFile) {
    try {
        return Download(url ? url : "", localFile ? localFile : "") ? 1 : 0;
    } catch (...) {
        S().downloading = false;
        return 0;
    }
}

RQ_API void rqInetSessionClose() {
    try {
        InetState& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        // During a download only ask its loop to stop; it closes the session.
        if (s.downloading.exchange(false))
            return;
        CloseSession(s);
    } catch (...) {
    }
}

RQ_API const char* rqInetCurrentFile() {
    // A download on another thread may change the name at any time: the
    // caller gets its own copy, taken under the lock.
    static thread_local std::string copy;
    try {
        InetState& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        copy = s.currentFile;
    } catch (...) {
        copy.clear();
    }
    return copy.c_str();
}

RQ_API uint8_t rqInetCurrentPercent() {
    return S().percent;
}
