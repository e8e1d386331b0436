#include "xguard.h"

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xguard {

namespace {

// Plain data only: the handlers may run while static objects are destroyed.
constexpr int MAX_LAST_WORDS = 4;
std::atomic<LastWords> g_lastWords[MAX_LAST_WORDS];
std::atomic<bool> g_ending{false};
std::atomic<pthread_t> g_endingThread{};

using GetErrorText = int (*)(Display*, int, char*, int);
std::atomic<GetErrorText> g_errorText{nullptr};

void WriteAll(const char* text, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(2, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

// One report per process: another thread meeting the dead connection at the
// same time waits for the first to end it; the first thread meeting it again
// (from the last words) goes on with the report.
[[noreturn]] void End(const char* reason, const char* detail) {
    const pthread_t self = pthread_self();
    if (!g_ending.exchange(true)) {
        g_endingThread.store(self);
        for (std::atomic<LastWords>& slot : g_lastWords)
            if (LastWords words = slot.load())
                words();
    } else if (!pthread_equal(g_endingThread.load(), self)) {
        for (;;)
            pause();
    }
    std::fflush(stdout);
    char line[512];
    int n = std::snprintf(line, sizeof line, "Error: %s%s\n", reason, detail);
    if (n > 0)
        WriteAll(line,
                 static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    _exit(1);
}

int OnConnectionLost(Display*) {
    End("the connection to the display was lost", "");
}

int OnRequestRefused(Display* display, XErrorEvent* e) {
    char text[256] = "";
    if (GetErrorText get = g_errorText.load())
        get(display, e->error_code, text, sizeof text);
    if (!text[0])
        std::snprintf(text, sizeof text, "error %d", static_cast<int>(e->error_code));
    End("the display refused a request: ", text);
}

// An X server's address: its Unix socket (also in the abstract namespace) or
// a TCP port of the X range (6000 + display number).
bool IsXServer(const sockaddr_storage& peer, socklen_t length) {
    if (peer.ss_family == AF_UNIX) {
        const auto& un = reinterpret_cast<const sockaddr_un&>(peer);
        const size_t pathLength =
            length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
        const char* path = un.sun_path;
        size_t size = pathLength;
        if (size > 0 && path[0] == '\0') {
            ++path;
            --size;
        }
        static const char kPrefix[] = "/tmp/.X11-unix/X";
        return size >= sizeof kPrefix - 1 && std::memcmp(path, kPrefix, sizeof kPrefix - 1) == 0;
    }
    uint16_t port = 0;
    if (peer.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
    else if (peer.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
    return port >= 6000 && port < 6100;
}

// Whether the server closed one of the process's X connections. Only
// async-signal-safe calls.
bool XConnectionClosed() {
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            !IsXServer(peer, length))
            continue;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0)
            return true;
    }
    return false;
}

// Xlib writes to the server without MSG_NOSIGNAL: a request written just as
// the server closes the connection raises SIGPIPE, which would end the
// program silently. That write fails instead, and Xlib's connection handler
// makes the report. Any other broken pipe ends the program as it always did.
void OnBrokenPipe(int) {
    const int saved = errno;
    if (!XConnectionClosed()) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGPIPE, &fallback, nullptr);
        raise(SIGPIPE); // delivered, with its default end, when this returns
    }
    errno = saved;
}

// Only where nobody chose what a broken pipe does.
void GuardBrokenPipes() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction guard {};
    guard.sa_handler = &OnBrokenPipe;
    sigemptyset(&guard.sa_mask);
    guard.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &guard, nullptr);
}

} // namespace

bool Install() {
    // Once: installed again after SDL's video start, ours would replace the
    // safety net SDL puts in front of it (which restores a switched display
    // mode). Xlib stays loaded for good: SDL unloads the one it loaded when its
    // video system stops, and a reloaded Xlib would have forgotten the handlers.
    static const bool installed = [] {
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xlib)
            return false;
        using SetIO = XIOErrorHandler (*)(XIOErrorHandler);
        using SetError = XErrorHandler (*)(XErrorHandler);
        auto setIO = reinterpret_cast<SetIO>(dlsym(xlib, "XSetIOErrorHandler"));
        auto setError = reinterpret_cast<SetError>(dlsym(xlib, "XSetErrorHandler"));
        g_errorText.store(reinterpret_cast<GetErrorText>(dlsym(xlib, "XGetErrorText")));
        if (!setIO || !setError)
            return false;
        setIO(&OnConnectionLost);
        setError(&OnRequestRefused);
        GuardBrokenPipes();
        return true;
    }();
    return installed;
}

bool AddLastWords(LastWords lastWords) {
    for (std::atomic<LastWords>& slot : g_lastWords) {
        LastWords expected = nullptr;
        if (slot.load() == lastWords || slot.compare_exchange_strong(expected, lastWords))
            return true;
    }
    return false;
}

void RemoveLastWords(LastWords lastWords) {
    for (std::atomic<LastWords>& slot : g_lastWords) {
        LastWords expected = lastWords;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

void ConnectionLost() {
    End("the connection to the display was lost", "");
}

bool WaylandReachable() {
    if (const char* socket = std::getenv("WAYLAND_SOCKET"); socket && *socket)
        return true;
    if (const char* name = std::getenv("WAYLAND_DISPLAY"); name && name[0] == '/')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/';
}

} // namespace xguard
