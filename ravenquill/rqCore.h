// Core exports of the engine library: callbacks, start-up and the loop,
// timing, caption and version.
//
// A host registers its callbacks with rqRegProc, sets the caption and log file
// name, then calls rqStart, which creates the window and GL context, calls
// InitProc, shows the window, calls LoadProc, runs the loop (FrameProc once per
// pass) until rqStop or a close, calls QuitProc and tears everything down
// before it returns. The engine runs on the calling thread.
#pragma once

#include <cstdint>

#include "rqTypes.h"

RQ_API void rqRegProc(rqProc initProc, rqProc loadProc, rqProc reservedProc, rqProc frameProc,
                      rqProc quitProc);
RQ_API void rqSetTimer(uint16_t value);
RQ_API uint16_t rqGetTimer();
RQ_API void rqSetCaption(const char* caption);
RQ_API void rqSetLogFileName(const char* name);
RQ_API rqBool rqIsActive();
RQ_API int64_t rqCPUTime();
RQ_API double rqDeltaTime();
RQ_API void* rqGetHandle();
RQ_API const char* rqLocalDate();
RQ_API const char* rqLocalTime();
RQ_API const char* rqVersion();
RQ_API void rqStart(uint16_t width, uint16_t height, uint8_t frequency, uint8_t antialiasing,
                    rqBool fullscreen, rqBool vsync, rqBool log);
RQ_API void rqStop();
