// HTTP downloads for a host that fetches files (updates, for example): a
// session, an existence check, a download with a progress percentage, and an
// abort that another thread may call.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "ravenquill.h"

constexpr size_t kInetChunk = 2047;

// A transfer that receives no byte for this long fails (30 s; tests shorten
// it). Applies to the open session and the ones opened later.
void InetSetStallTimeout(std::chrono::milliseconds timeout);

// Byte counts as the log shows them: divided by 1024 up to four times with the
// letters k, M, G, T and up to two decimals ("532", "1.5k", "2M").
std::string ShortByteCount(uint64_t bytes);
