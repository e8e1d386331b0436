/*
 * Opens HTTP GET requests with libcurl and reports whether a network interface is up. Each Request
 * owns an Impl that drives one easy handle through its own multi handle. Open and Read both call
 * Pump, which runs libcurl until body bytes sit in the pending buffer or the transfer ends.
 * CheckLimits ends the transfer on a session abort or a stall, and the abort flag is a shared
 * atomic copied from the Session. Connectivity goes through a replaceable probe held under a
 * mutex.
 */
#include "inet.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace inet {

namespace {

// Guards g_probe, which SetConnectivityProbe may replace from another thread while ConnectedState
// reads it.
std::mutex g_probeMutex;
std::function<Connection()> g_probe;

Connection RealProbe() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return Connection::None;
    // Only the flags are kept, so the interface list can be freed before ConnectionOf decides.
    std::vector<unsigned> flags;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        flags.push_back(i->ifa_flags);
    ::freeifaddrs(list);
    return ConnectionOf(flags);
}

void GlobalInit() {
    // A function-local static runs curl_global_init once, even with several threads racing. A
    // failed init is not remembered; later curl_easy_init or curl_multi_init calls then return
    // null, and Open reports that.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

} // namespace

Connection ConnectionOf(const std::vector<unsigned>& interfaceFlags) {
    // The loopback interface reaches no other machine.
    for (unsigned f : interfaceFlags)
        if ((f & IFF_UP) && (f & IFF_RUNNING) && !(f & IFF_LOOPBACK))
            return Connection::Lan;
    return Connection::None;
}

Connection ConnectedState() {
    std::function<Connection()> probe;
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        // The probe is copied under the lock and called outside it, so a slow probe does not block
        // SetConnectivityProbe.
        probe = g_probe;
    }
    return probe ? probe() : RealProbe();
}

void SetConnectivityProbe(std::function<Connection()> probe) {
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_probe = std::move(probe);
}

std::unique_ptr<Session> Session::Open(const std::string& userAgent, std::string* error) {
    GlobalInit();
    // A throwaway easy handle tests that the client can start, so the failure surfaces here and
    // not at the first request.
    CURL* probe = curl_easy_init();
    if (!probe) {
        if (error)
            *error = "cannot start the HTTP client";
        return nullptr;
    }
    curl_easy_cleanup(probe);
    auto s = std::make_unique<Session>();
    s->userAgent_ = userAgent;
    return s;
}

struct Request::Impl {
    using Clock = std::chrono::steady_clock;

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::vector<uint8_t> pending; // body bytes received but not read yet
    size_t readPos = 0;
    bool done = false;
    CURLcode result = CURLE_OK;
    curl_slist* headers = nullptr;
    std::shared_ptr<std::atomic<bool>> aborted;
    std::chrono::milliseconds stall{kStallTimeout};
    Clock::time_point lastByte = Clock::now();

    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        size_t n = size * count;
        // Once the reader has consumed everything, the buffer is emptied before appending, so it
        // does not grow for the whole body.
        if (self->readPos > 0 && self->readPos == self->pending.size()) {
            self->pending.clear();
            self->readPos = 0;
        }
        self->pending.insert(self->pending.end(), data, data + n);
        // Any arriving byte, header or body, restarts the stall clock that CheckLimits compares
        // against.
        self->lastByte = Clock::now();
        return n;
    }

    static size_t OnHeader(char*, size_t size, size_t count, void* user) {
        static_cast<Impl*>(user)->lastByte = Clock::now();
        return size * count;
    }

    // Ends the transfer as failed unless the session is still open and bytes
    // keep coming.
    bool CheckLimits() {
        if (aborted && aborted->load()) {
            done = true;
            result = CURLE_ABORTED_BY_CALLBACK;
        } else if (Clock::now() - lastByte > stall) {
            done = true;
            result = CURLE_OPERATION_TIMEDOUT;
        }
        return !done;
    }

    // One round of transfer work; waits up to waitMs for the socket.
    void Pump(int waitMs) {
        // Checked before any transfer work, so an abort or stall ends the request even while
        // libcurl has nothing to do.
        if (!CheckLimits())
            return;
        int running = 0;
        curl_multi_perform(multi, &running);
        CURLMsg* msg;
        int left = 0;
        while ((msg = curl_multi_info_read(multi, &left)))
            if (msg->msg == CURLMSG_DONE) {
                done = true;
                result = msg->data.result;
            }
        // It waits on the socket only when no body bytes are buffered for the caller. With bytes
        // already pending, it returns at once.
        if (!done && running > 0 && Available() == 0)
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }

    size_t Available() const { return pending.size() - readPos; }

    ~Impl() {
        // The easy handle is detached from the multi handle before either is cleaned up. The
        // header list is freed last because the easy handle refers to it.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (headers)
            curl_slist_free_all(headers);
    }
};

std::unique_ptr<Request> Request::Open(Session& session, const std::string& url, bool reload,
                                       std::string* error) {
    GlobalInit();
    std::unique_ptr<Request> r(new Request);
    r->impl_ = std::make_unique<Impl>();
    Impl& i = *r->impl_;
    i.multi = curl_multi_init();
    i.easy = curl_easy_init();
    if (!i.multi || !i.easy) {
        if (error)
            *error = "cannot start the HTTP client";
        return nullptr;
    }
    curl_easy_setopt(i.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(i.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(i.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(i.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(i.easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(i.easy, CURLOPT_USERAGENT, session.UserAgent().c_str());
    curl_easy_setopt(i.easy, CURLOPT_NOSIGNAL, 1L);
    // The connect timeout is the stall time capped at 30 s. A 60 s stall gives 30 s and a 5 s
    // stall gives 5 s.
    curl_easy_setopt(i.easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<int64_t>(session.stall_.count(), 30000)));
    curl_easy_setopt(i.easy, CURLOPT_WRITEFUNCTION, &Impl::OnData);
    curl_easy_setopt(i.easy, CURLOPT_WRITEDATA, &i);
    curl_easy_setopt(i.easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(i.easy, CURLOPT_HEADERDATA, &i);
    i.aborted = session.aborted_;
    i.stall = session.stall_;
    if (reload) {
        // The curl_slist is kept in Impl because libcurl uses the list for the whole transfer
        // without copying it.
        i.headers = curl_slist_append(i.headers, "Cache-Control: no-cache");
        i.headers = curl_slist_append(i.headers, "Pragma: no-cache");
        curl_easy_setopt(i.easy, CURLOPT_HTTPHEADER, i.headers);
    }
    curl_multi_add_handle(i.multi, i.easy);
    // The answer counts as open once its body starts or the transfer ends;
    // bodies of redirects that are followed never reach the data callback.
    while (!i.done && i.Available() == 0)
        i.Pump(100);
    long code = 0;
    // This is 0 when no response was received, for example when the host was unreachable.
    curl_easy_getinfo(i.easy, CURLINFO_RESPONSE_CODE, &code);
    // A transfer that failed before any body (an unreachable host, a redirect
    // to a refused protocol, a stall, an abort) did not open.
    if (code == 0 || (i.done && i.result != CURLE_OK && i.Available() == 0)) {
        if (error)
            *error = curl_easy_strerror(i.result);
        return nullptr;
    }
    // Any received status opens, with error pages included. A 404 with a body returns a Request
    // whose Status() is 404.
    r->status_ = static_cast<int>(code);
    return r;
}

Request::~Request() = default;

bool Request::ContentLength(uint64_t& length) const {
    curl_off_t n = -1;
    // libcurl reports -1 when the answer carries no Content-Length.
    if (curl_easy_getinfo(impl_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n) != CURLE_OK || n < 0)
        return false;
    length = static_cast<uint64_t>(n);
    return true;
}

long Request::Read(void* buffer, size_t size, const std::atomic<bool>* keepGoing) {
    Impl& i = *impl_;
    while (i.Available() == 0 && !i.done) {
        // It stops waiting as soon as keepGoing turns false. The 0 it returns looks the same as
        // the end of the body.
        if (keepGoing && !keepGoing->load())
            return 0;
        i.Pump(50);
    }
    // A request whose session was aborted gives nothing more.
    if (i.aborted && i.aborted->load() && !i.CheckLimits())
        return -1;
    // Copies the smaller of the buffered count and size. With 10 buffered bytes and size 4 it
    // returns 4 and leaves 6.
    size_t n = i.Available() < size ? i.Available() : size;
    if (n > 0) {
        std::memcpy(buffer, i.pending.data() + i.readPos, n);
        i.readPos += n;
        if (i.readPos == i.pending.size()) {
            i.pending.clear();
            i.readPos = 0;
        }
        return static_cast<long>(n);
    }
    // Nothing was left to copy and the transfer is done, so a clean finish gives 0 and a failure,
    // stall or abort gives -1.
    return i.result == CURLE_OK ? 0 : -1;
}

} // namespace inet
