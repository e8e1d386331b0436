// The engine library's exported interface: every family header that exists.
#pragma once

#include "rqTypes.h"

#if __has_include("rqCore.h")
#include "rqCore.h"
#endif
#if __has_include("rqInput.h")
#include "rqInput.h"
#endif
#if __has_include("rqFiles.h")
#include "rqFiles.h"
#endif
#if __has_include("rqGL.h")
#include "rqGL.h"
#endif
#if __has_include("rqGLFunc.h")
#include "rqGLFunc.h"
#endif
#if __has_include("rqTextures.h")
#include "rqTextures.h"
#endif
#if __has_include("rqConsole.h")
#include "rqConsole.h"
#endif
#if __has_include("rqPack.h")
#include "rqPack.h"
#endif
#if __has_include("rqDirectSound.h")
#include "rqDirectSound.h"
#endif
#if __has_include("rqVorbisSound.h")
#include "rqVorbisSound.h"
#endif
#if __has_include("rqMCI.h")
#include "rqMCI.h"
#endif
#if __has_include("rqUpdater.h")
#include "rqUpdater.h"
#endif
