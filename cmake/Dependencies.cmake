# Every outside package is found here, once, and used through these names only
# (no folder calls find_package or pkg_check_modules itself):
#
#   Threads::Threads              POSIX threads
#   SDL2::SDL2                    libsdl2-dev: windows, GL contexts, input, audio output
#   OpenGL::GL  OpenGL::GLU       libgl-dev, libglu1-mesa-dev
#   OpenGL::GLX                   libgl-dev: GL entry points by name
#   ZLIB::ZLIB                    zlib1g-dev
#   PkgConfig::LZO2               liblzo2-dev (LZO1X)
#   JPEG::JPEG  PNG::PNG  GIF::GIF  libjpeg-dev, libpng-dev, libgif-dev
#   CURL::libcurl                 libcurl4-openssl-dev
#   Freetype::Freetype            libfreetype-dev
#   Fontconfig::Fontconfig        libfontconfig-dev
#   PkgConfig::CAIRO              libcairo2-dev, with its FreeType font face (cairo, cairo-ft)
#   PkgConfig::VORBISFILE         libvorbis-dev, decoding (vorbisfile); only tests and tools link it
#   VorbisFile::headers           its header alone, for code that loads vorbisfile by name
#   PkgConfig::VORBISENC          libvorbis-dev, encoding (vorbisenc, vorbis, ogg)
#   X11::X11                      libx11-dev: the tank game's guard of its display connection
#   sfml-graphics  sfml-window  sfml-audio  sfml-system   libsfml-dev
#   nlohmann_json::nlohmann_json  nlohmann-json3-dev
#   GTest::gtest  GTest::gmock    libgtest-dev (add_unit_test links them)
#   benchmark::benchmark          libbenchmark-dev (add_benchmark links it; GAMES_BENCHMARKS)
#   ${CMAKE_DL_LIBS}              libraries loaded by name at run time: OpenAL (libopenal.so.1)
#                                 for the Quor engine, vorbisfile for the engine library; only
#                                 their headers are used at build time
#   ${DEJAVU_FONT_DIR}            fonts-dejavu-core: folder of the DejaVu TrueType files
include_guard(GLOBAL)

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
if(NOT TARGET OpenGL::GLU)
    message(FATAL_ERROR "GLU not found (Debian package libglu1-mesa-dev)")
endif()
find_package(ZLIB REQUIRED)
pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET lzo2)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
find_package(CURL REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
add_library(vorbisfile_headers INTERFACE)
target_include_directories(vorbisfile_headers INTERFACE ${VORBISFILE_INCLUDE_DIRS})
add_library(VorbisFile::headers ALIAS vorbisfile_headers)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
find_package(X11 REQUIRED)
find_package(SFML 2.5 COMPONENTS graphics window audio system REQUIRED)
find_package(nlohmann_json REQUIRED)

find_package(GTest REQUIRED)
if(GAMES_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()

find_path(DEJAVU_FONT_DIR DejaVuSans.ttf
    PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu /usr/share/fonts/TTF
    NO_DEFAULT_PATH)
if(NOT DEJAVU_FONT_DIR)
    message(FATAL_ERROR "DejaVu fonts not found (Debian package fonts-dejavu-core)")
endif()
