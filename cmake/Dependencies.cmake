# Imported targets of the Debian packages that scripts/install-deps installs.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS regex)
find_package(OpenSSL REQUIRED)
if(TAVLIN_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TAVLIN_BENCH)
  find_package(benchmark REQUIRED)
endif()

# SimpleIni is used header-only; Debian's copy needs SI_NO_CONVERSION without ICU and keeps its
# template bodies behind SI_IMPLEMENTATION.
add_library(tavlin_simpleini INTERFACE)
target_compile_definitions(tavlin_simpleini INTERFACE SI_NO_CONVERSION SI_IMPLEMENTATION)

pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample libswscale)
pkg_check_modules(GD REQUIRED IMPORTED_TARGET gdlib)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2 fontconfig)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrender xext xfixes xcursor xkbcommon)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)

find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(tavlin_tinyxml INTERFACE)
target_link_libraries(tavlin_tinyxml INTERFACE ${TINYXML_LIBRARY})
target_compile_definitions(tavlin_tinyxml INTERFACE TIXML_USE_STL)

find_library(YUV_LIBRARY yuv REQUIRED)
find_path(YUV_INCLUDE_DIR libyuv.h REQUIRED)
add_library(Yuv::Yuv UNKNOWN IMPORTED)
set_target_properties(Yuv::Yuv PROPERTIES IMPORTED_LOCATION ${YUV_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${YUV_INCLUDE_DIR})

find_library(CPP_HTTPLIB_LIBRARY cpp-httplib REQUIRED)
add_library(tavlin_httplib INTERFACE)
target_link_libraries(tavlin_httplib INTERFACE ${CPP_HTTPLIB_LIBRARY} Threads::Threads)
