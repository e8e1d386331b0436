#include "log_capture.h"

#include <mutex>

#include "rqEngine.h"
#include "rqFiles.h"
#include "rqWindow.h"

namespace {
std::mutex g_mutex;
std::vector<testlog::Line> g_lines;
} // namespace

extern "C" void rqLogAdd(const char* text, uint8_t level) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(text ? text : "", level);
}

namespace testlog {
std::vector<Line> Take() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_lines, {});
}
bool Contains(const std::vector<Line>& lines, const std::string& text, uint8_t level) {
    for (const Line& l : lines)
        if (l.first == text && l.second == level)
            return true;
    return false;
}
} // namespace testlog

// The core's seams, for tests that link a family's sources without the core.
namespace rq {
EngineState& Engine() {
    static EngineState state;
    return state;
}
EngineHooks& Hooks() {
    static EngineHooks hooks;
    return hooks;
}
// No engine window in unit tests.
win::Window* EngineWindow() {
    return nullptr;
}

// Paths as the engine opens them: backslashes become slashes.
std::string SystemPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}
} // namespace rq
