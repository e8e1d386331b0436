// HTTP in the WinInet manner on top of libcurl: a session, URLs opened with
// their status and Content-Length known before the body is read, chunked
// reads, and an abort that another thread may raise. Only http and https are
// allowed (redirects included); TLS certificates are verified. Every wait is
// bounded: a transfer that receives no byte for the session's stall time
// (30 s unless changed) fails, and aborting the session ends its requests at
// any stage.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace inet {

enum class Connection { None, Unknown, Lan };

// Whether the machine reports a network connection: an interface other than
// loopback that is up and running.
Connection ConnectedState();
// The same answer for a list of interface flags (IFF_*).
Connection ConnectionOf(const std::vector<unsigned>& interfaceFlags);
// Tests: replaces the probe; an empty function restores the real one.
void SetConnectivityProbe(std::function<Connection()> probe);

constexpr std::chrono::milliseconds kStallTimeout{30000};

// Copies share their abort: aborting one ends the requests of all.
class Session {
public:
    static std::unique_ptr<Session> Open(const std::string& userAgent,
                                         std::string* error = nullptr);
    const std::string& UserAgent() const { return userAgent_; }

    // A request that receives no byte for this long fails.
    void SetStallTimeout(std::chrono::milliseconds t) { stall_ = t; }
    std::chrono::milliseconds StallTimeout() const { return stall_; }

    // Ends every request of the session, now and later, whatever it waits for.
    void Abort() { aborted_->store(true); }
    bool Aborted() const { return aborted_->load(); }

private:
    friend class Request;
    std::string userAgent_;
    std::chrono::milliseconds stall_ = kStallTimeout;
    std::shared_ptr<std::atomic<bool>> aborted_ = std::make_shared<std::atomic<bool>>(false);
};

class Request {
public:
    // Sends a GET and waits for the answer's headers. reload asks caches on
    // the way for a fresh copy. Null when nothing answered, the session was
    // aborted or the server stalled (with error).
    static std::unique_ptr<Request> Open(Session& session, const std::string& url, bool reload,
                                         std::string* error = nullptr);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    int Status() const { return status_; }
    // False when the answer has no Content-Length.
    bool ContentLength(uint64_t& length) const;

    // Up to size bytes of the body: the count, 0 at its end, -1 when the
    // transfer failed, stalled or the session was aborted. Returns early
    // (with what it has, possibly 0) once keepGoing turns false.
    long Read(void* buffer, size_t size, const std::atomic<bool>* keepGoing = nullptr);

    struct Impl;

private:
    Request() = default;
    std::unique_ptr<Impl> impl_;
    int status_ = 0;
};

} // namespace inet
