// Streams of every kind the reader treats differently, all over the same bytes.
#pragma once

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "dstreamfile.h"
#include "dstreammem.h"
#include "dstreamrewinder.h"

enum class Source { Memory, File, Other, Pipe };

inline const char* SourceName(Source s) {
    switch (s) {
    case Source::Memory:
        return "memory";
    case Source::File:
        return "file";
    case Source::Other:
        return "rewinder";
    default:
        return "pipe";
    }
}

// A file stream over a descriptor already open for reading (a pipe, a FIFO),
// which it owns: opened by name, a file stream refuses anything but a regular
// file.
inline PStream FileStreamOver(int fd, const std::string& name) {
    auto* stream = new TStreamFile;
    stream->TStream::Init();
    stream->FName = name;
    stream->F = fdopen(fd, "rb");
    if (!stream->F)
        std::abort();
    stream->FReadable = true;
    return stream;
}

// Writes bytes into a pipe from a thread of its own (a pipe holds only so much)
// and closes it; the reading end is handed to a file stream, as a program reading
// its standard input from a pipe has it.
class PipeWriter {
public:
    explicit PipeWriter(const std::string& bytes) {
        std::signal(SIGPIPE, SIG_IGN); // a reader that stops early ends the writer
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        FReadName = "/dev/fd/" + std::to_string(fds[0]);
        FReadFd = fds[0];
        FThread = std::thread([fd = fds[1], bytes] {
            for (size_t done = 0; done < bytes.size();) {
                ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            close(fd);
        });
    }
    PStream Open() {
        PStream stream = FileStreamOver(FReadFd, FReadName);
        FReadFd = -1;
        return stream;
    }
    ~PipeWriter() { FThread.join(); }

private:
    std::string FReadName;
    int FReadFd = -1;
    std::thread FThread;
};

// Owns the stream and what it reads from.
class TestSource {
public:
    TestSource(Source kind, const std::string& bytes) : FBytes(bytes) {
        // The memory stream covers one byte behind the size it is given: give one
        // less so every kind sees exactly the same bytes.
        switch (kind) {
        case Source::Memory:
            FStream = TStreamMem::Create(FBytes.data(), int64_t(FBytes.size()) - 1, false);
            break;
        case Source::File: {
            static int counter = 0;
            FPath = (std::filesystem::temp_directory_path() /
                     ("json_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter)))
                        .string();
            std::ofstream(FPath, std::ios::binary) << FBytes;
            FStream = TStreamFile::Create(FPath, FM_READ);
            break;
        }
        case Source::Other:
            FStream = TStreamRewinder::Create(
                TStreamMem::Create(FBytes.data(), int64_t(FBytes.size()) - 1, false), true);
            break;
        case Source::Pipe:
            FPipe = std::make_unique<PipeWriter>(FBytes);
            FStream = FPipe->Open();
            break;
        }
    }
    ~TestSource() {
        TObject::Free(FStream);
        FPipe.reset();
        if (!FPath.empty())
            std::remove(FPath.c_str());
    }
    TestSource(const TestSource&) = delete;
    TestSource& operator=(const TestSource&) = delete;
    PStream Stream() const { return FStream; }

private:
    std::string FBytes;
    std::string FPath;
    std::unique_ptr<PipeWriter> FPipe;
    PStream FStream = nullptr;
};
