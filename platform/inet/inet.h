// HTTP in the WinInet manner on top of libcurl: a session, URLs opened with
// their status and Content-Length known before the body is read, chunked
// reads, and an abort that another thread may raise. Only http and https are
// allowed (redirects included); TLS certificates are verified.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace inet {

enum class Connection { None, Unknown, Lan };

// Whether the machine reports a network connection (an interface that is up).
Connection ConnectedState();
// Tests: replaces the probe; an empty function restores the real one.
void SetConnectivityProbe(std::function<Connection()> probe);

class Session {
public:
    static std::unique_ptr<Session> Open(const std::string& userAgent,
                                         std::string* error = nullptr);
    const std::string& UserAgent() const { return userAgent_; }

private:
    std::string userAgent_;
};

class Request {
public:
    // Sends a GET and waits for the answer's headers. reload asks caches on
    // the way for a fresh copy. Null when nothing answered (with error).
    static std::unique_ptr<Request> Open(Session& session, const std::string& url, bool reload,
                                         std::string* error = nullptr);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    int Status() const { return status_; }
    // False when the answer has no Content-Length.
    bool ContentLength(uint64_t& length) const;

    // Up to size bytes of the body: the count, 0 at its end, -1 when the
    // transfer failed. Returns early (with what it has, possibly 0) once
    // keepGoing turns false.
    long Read(void* buffer, size_t size, const std::atomic<bool>* keepGoing = nullptr);

    struct Impl;

private:
    Request() = default;
    std::unique_ptr<Impl> impl_;
    int status_ = 0;
};

} // namespace inet
