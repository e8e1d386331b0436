// Window and GL context creation through a stand-in for the system's window:
// each failing step gives the log lines a start-up that fails there writes,
// and start-up then shuts down as it does without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "ravenquill.h"
#include "rqWindow.h"

namespace {

win::Window::Failure g_failAt = win::Window::Failure::None;
int g_inits = 0, g_quits = 0;

std::unique_ptr<win::Window> FailingWindow(const win::WindowDesc&, win::Window::Failure* failure) {
    *failure = g_failAt;
    return nullptr;
}

struct FailCase {
    win::Window::Failure step;
    std::vector<testlog::Line> lines; // after the start line
};

TEST(ContextCreation, EachFailingStepIsLoggedThenTheEngineShutsDown) {
    using F = win::Window::Failure;
    const testlog::Line app{"Application: RQ Test", 1}, done{"Create Window: Done", 1},
        fail{"Create Window: Fail", 2}, dashes{"-", 3}, stopped{"Ravenquill Stopped.", 1};
    const FailCase cases[] = {
        {F::Video, {app, fail, dashes, stopped}},
        {F::Window, {app, fail, dashes, stopped}},
        {F::PixelFormat, {app, done, {"Fatal Error: \"ChoosePixelFormat\"", 2}, dashes, stopped}},
        // A context that cannot be made has no line of its own.
        {F::Context, {app, done, dashes, stopped}},
        {F::MakeCurrent, {app, done, {"Fatal Error: \"wglMakeCurrent\"", 2}, dashes, stopped}},
    };
    const rq::WindowMaker system = rq::WindowFactory();
    rq::WindowFactory() = &FailingWindow;
    for (const FailCase& c : cases) {
        g_failAt = c.step;
        g_inits = g_quits = 0;
        testlog::Clear();
        rqRegProc([] { ++g_inits; }, nullptr, nullptr, nullptr, [] { ++g_quits; });
        rqSetCaption("RQ Test");
        rqStart(320, 240, 0, 0, 0, 0, 1);
        std::vector<testlog::Line> lines = testlog::Take();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].first.rfind("Ravenquill Start: [v1.0.1]", 0), 0u) << lines[0].first;
        EXPECT_EQ(std::vector<testlog::Line>(lines.begin() + 1, lines.end()), c.lines)
            << static_cast<int>(c.step);
        EXPECT_EQ(g_inits, 0);
        EXPECT_EQ(g_quits, 1);
        EXPECT_EQ(rqGetHandle(), nullptr);
    }
    rq::WindowFactory() = system;
    rqRegProc(nullptr, nullptr, nullptr, nullptr, nullptr);
    rqSetCaption("");
}

} // namespace
