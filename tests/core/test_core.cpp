/*
 * Checks the core helpers one area at a time: text and number conversion, object release, a
 * boolean shared between threads, and fatal error reports. StrToInt and HexToInt are driven by
 * tables, and FloatToStr runs under a locale whose decimal point is a comma. RaiseException is
 * checked two ways. Inside a TFatalTrap scope it throws EFatalError. Otherwise it writes "Error:
 * <message>\n" to standard error and ends the process with code 1, which death tests and the
 * fork-based RunChild helper observe from outside.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "compiled_locales.h"
#include "dexception.h"
#include "dobjects.h"
#include "dstrnum.h"
#include "dthread.h"

namespace {

// Only an optional sign followed by digits is accepted. Empty text, a lone sign, a leading space,
// a decimal point, trailing letters and anything outside the int32 range all yield 0, the same as
// a real "0".
TEST(DStrNum, StrToInt) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"12a", 0},
        {"a12", 0},
        {"", 0},
        {"-", 0},
        {" 1", 0},
        {"1.5", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(DStrNum, IntToStr) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-15), "-15");
    // INT32_MIN is the one value whose magnitude has no positive int32 counterpart.
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(1024), "1024");
}

// Characters that are not hex digits count as 0: "1G" is 0x10 = 16 and "0x10" is 0,0,1,0 = 16.
// Only the low 32 bits survive, so "100000000" gives 0 and "123456789" gives 0x23456789;
// "ffffffff" comes back as -1.
TEST(DStrNum, Hex) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"ff", 255},      {"FF", 255},      {"1G", 16},
        {"", 0},          {"0x10", 16},     {"8c0045ff", int32_t(0x8c0045ffu)},
        {"ffffffff", -1}, {"100000000", 0}, {"123456789", 0x23456789},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
    const std::string digits = "0123456789abcdefABCDEF";
    const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                          11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(HexDigitToInt(digits[i]), values[i]) << digits[i];
    // The characters next to each digit range ('/', ':', '@', '`') and the letters past f must all
    // give 0.
    for (char c : std::string("gG/:@`x -"))
        EXPECT_EQ(HexDigitToInt(c), 0) << c;
    // A byte with the high bit set, which is negative where char is signed, must also give 0.
    EXPECT_EQ(HexDigitToInt(char(0xC0)), 0);
}

TEST(DStrNum, FloatToStrIsScientificWithPoint) {
    // A locale with a decimal comma must not leak into the text.
    CompiledLocales locales({"de_DE"});
    if (!locales.compiled)
        GTEST_SKIP() << "localedef or the locale sources are missing";
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps the list it makes of LOCPATH's folders: not ours to free.
    __lsan_disable();
#endif
    // The result is kept instead of asserted here, so the locale goes back to "C" before any
    // ASSERT can return early and leave the comma locale for later tests.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    // Copied right away, because the struct from localeconv may be overwritten by a later
    // setlocale.
    const std::string point = std::localeconv()->decimal_point;
    const float values[] = {0.0f, 1.5f, -0.25f, 12345.678f, 1e-20f, 3e30f};
    std::vector<std::string> texts;
    for (float x : values)
        texts.push_back(FloatToStr(x));
    // With "C" restored, strtof below reads the '.' in the texts.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(switched);
    ASSERT_EQ(point, ",");
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        EXPECT_NE(text.find('E'), std::string::npos) << text;
        EXPECT_FLOAT_EQ(std::strtof(text.c_str(), nullptr), values[i]) << text;
    }
    // The exact form is one digit, a point, seven digits, then E, a sign and two exponent digits.
    EXPECT_EQ(FloatToStr(1.5f), "1.5000000E+00");
}

// Counts calls to Done and to the destructor through pointers into the test's own locals.
struct TCounted : TObject {
    int* done;
    int* destroyed;
    void Done() override { ++*done; }
    ~TCounted() override { ++*destroyed; }
};

TEST(DObjects, FreeCallsDoneThenReleases) {
    TObject::Free(nullptr); // nothing happens
    int done = 0, destroyed = 0;
    auto* object = new TCounted;
    object->done = &done;
    object->destroyed = &destroyed;
    Free(object);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(destroyed, 1);
}

// The join orders the writer's store before the read that follows; Init then sets the value back
// to false on the same object.
TEST(DThread, SharedBetweenThreads) {
    TThreadedBoolean flag;
    flag.Init(false);
    EXPECT_FALSE(flag.GetValue());
    std::thread writer([&] { flag.SetValue(true); });
    writer.join();
    EXPECT_TRUE(flag.GetValue());
    flag.Init(false);
    EXPECT_FALSE(flag.GetValue());
    flag.Done();
}

// While the trap is alive, the report becomes an EFatalError carrying the message. Once the trap
// leaves its scope, the same call ends the process again.
TEST(DException, TrapTurnsReportIntoExceptionAndRestores) {
    {
        TFatalTrap trap;
        try {
            RaiseException("no file");
            FAIL() << "RaiseException returned";
        } catch (const EFatalError& e) {
            EXPECT_EQ(e.Message(), "no file");
            EXPECT_STREQ(e.what(), "no file");
        }
    }
    // The default is back: the report ends the process.
    EXPECT_EXIT(RaiseException("after trap"), testing::ExitedWithCode(1), "^Error: after trap\n$");
}

TEST(DException, ReportsOnStandardErrorWithExitCodeOne) {
    // The threadsafe style runs each death test in a fresh run of the test binary instead of
    // forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RaiseException("x"), testing::ExitedWithCode(1), "^Error: x\n$");
    // Even an empty message still gives a full "Error: " line.
    EXPECT_EXIT(RaiseException(""), testing::ExitedWithCode(1), "^Error: \n$");
    // From another thread, while the main thread waits on it: the process still ends with 1.
    EXPECT_EXIT(
        {
            std::thread worker([] { RaiseException("from a worker"); });
            worker.join();
        },
        testing::ExitedWithCode(1), "^Error: from a worker\n$");
}

// Runs fn in a child process; returns its exit code, standard output and error.
struct TChildResult {
    // code stays -1 when the child did not exit normally, for example when a signal killed it.
    int code = -1;
    std::string out, err;
};

// Reads until end of file or an error, then closes the descriptor. End of file arrives only after
// every write end of the pipe is closed.
std::string Drain(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(fd);
    return text;
}

template <class F> TChildResult RunChild(F fn) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    // Flushed before fork, so text still buffered in the parent is not copied into the child and
    // printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        fn();
        // Reached only if fn returns without ending the process. _Exit skips stdio flushing and
        // atexit handlers, and 99 differs from the expected 1.
        std::_Exit(99);
    }
    // The parent's write ends must close, or Drain would never see end of file.
    close(out[1]);
    close(err[1]);
    TChildResult result;
    result.out = Drain(out[0]); // small outputs: the pipes never fill up
    result.err = Drain(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(DException, ExactBytesAndBufferedOutputKept) {
    // In the child stdout is a pipe, so the log line sits in the stdio buffer until
    // the report flushes it.
    TChildResult r = RunChild([] {
        std::printf("log line\n");
        RaiseException("stop");
    });
    EXPECT_EQ(r.code, 1);
    // The child's stdout output appears only because the report flushed stdout before exiting.
    EXPECT_EQ(r.out, "log line\n");
    EXPECT_EQ(r.err, "Error: stop\n");
}

TEST(DException, ReportsFromManyThreadsAtOnceStayWholeLines) {
    TChildResult r = RunChild([] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back(
                [i] { RaiseException("thread " + std::to_string(i) + " failed"); });
        for (std::thread& t : threads)
            t.join();
    });
    EXPECT_EQ(r.code, 1);
    // At least one report arrives; none is cut or mixed with another.
    EXPECT_THAT(r.err, testing::MatchesRegex("(Error: thread [0-7] failed\n)+"));
}

} // namespace
