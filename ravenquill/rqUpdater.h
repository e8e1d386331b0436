// HTTP downloads for a host that fetches files (updates, for example): a
// session, an existence check, a download with a progress percentage, and an
// abort that another thread may call.
#pragma once

#include <cstdint>
#include <string>

#include "rqTypes.h"

RQ_API rqBool rqInetSessionOpen();
RQ_API rqBool rqInetIsFileExists(const char* url);
RQ_API rqBool rqInetDownload(const char* url, const char* localFile);
RQ_API void rqInetSessionClose();
RQ_API const char* rqInetCurrentFile();
RQ_API uint8_t rqInetCurrentPercent();

constexpr size_t kInetChunk = 2047;

// Byte counts as the log shows them: divided by 1024 up to four times with the
// letters k, M, G, T and up to two decimals ("532", "1.5k", "2M").
std::string ShortByteCount(uint64_t bytes);
