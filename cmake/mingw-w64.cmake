# Cross build for 64-bit Windows with Debian's mingw-w64 (the -posix compilers: std::thread needs
# them). Programs are linked statically so that they run from any folder, under Wine too; tests run
# through Wine (CMAKE_CROSSCOMPILING_EMULATOR), which scripts/wine-test prepares.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVORIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVORIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVORIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVORIN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVORIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(TAVORIN_WINE NAMES wine wine64)
if(TAVORIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVORIN_WINE})
endif()
