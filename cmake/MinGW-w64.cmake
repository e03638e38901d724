# Toolchain for 64-bit Windows: Debian's MinGW-w64 with POSIX threads (for
# std::thread, std::mutex and std::async), programs run under wine64.
#   -DTARVEX_WINDOWS_DEPS=DIR  prefix of the cross-built glog and GoogleTest and
#                              of Boost's headers (tools/windows/deps.sh makes it)
#   -DTARVEX_WINEPREFIX=DIR    Wine prefix of the runs, default <build>/wine
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVEX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVEX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVEX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVEX_MINGW_TRIPLET}-windres)
set(CMAKE_LIBRARY_ARCHITECTURE ${TARVEX_MINGW_TRIPLET})

# Libraries, headers and packages come from the cross prefixes only, never
# from Linux's /usr (-DCMAKE_FIND_ROOT_PATH=DIR adds one, an installed package
# for instance).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVEX_WINDOWS_DEPS TARVEX_WINEPREFIX)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TARVEX_MINGW_TRIPLET} ${TARVEX_WINDOWS_DEPS}/prefix ${TARVEX_WINDOWS_DEPS}/boost)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine's DbgHelp gives call stacks file and line from DWARF 4 at -g1; it reads
# nothing from DWARF 5 and faults on the full -g information of some programs.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -gdwarf-4 -DNDEBUG" CACHE STRING "Flags of RelWithDebInfo builds")
set(CMAKE_CXX_FLAGS_DEBUG "-g1 -gdwarf-4" CACHE STRING "Flags of Debug builds")

# Programs run through a wrapper that gives wine64 its prefix and finds the
# MinGW run-time DLLs and the cross-built ones (CTest, test discovery, try_run).
find_program(TARVEX_WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
if(NOT TARVEX_WINEPREFIX)
  set(TARVEX_WINEPREFIX "${CMAKE_BINARY_DIR}/wine")
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE _tarvex_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_tarvex_gcc_runtime "${_tarvex_libstdcxx}" DIRECTORY)
set(TARVEX_WINE_DLL_PATH "${_tarvex_gcc_runtime};/usr/${TARVEX_MINGW_TRIPLET}/lib;${TARVEX_WINDOWS_DEPS}/prefix/bin")
configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.in" "${CMAKE_BINARY_DIR}/wine-run" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")
