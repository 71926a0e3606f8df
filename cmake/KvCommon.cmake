# Compiler flags, the subsystem helper and the link lists shared by every target.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
# FFmpeg's headers only: platform/ffmpeg_loader.cpp opens the libraries when a video or sound file is
# first opened, so no program loads them (and the many libraries they need) at start.
set_property(TARGET PkgConfig::FFMPEG PROPERTY INTERFACE_LINK_LIBRARIES ${CMAKE_DL_LIBS})
set_property(TARGET PkgConfig::FFMPEG PROPERTY INTERFACE_LINK_OPTIONS "")
find_package(Threads REQUIRED)

# The logic must round the same way on every machine: no contraction into FMA, no fast-math, SSE2 only.
set(KV_FP_FLAGS -ffp-contract=off -fno-fast-math -msse2 -mfpmath=sse)
set(KV_WARN_FLAGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(KV_WERROR)
  list(APPEND KV_WARN_FLAGS -Werror)
endif()

set(KV_SAN_FLAGS "")
if(KV_SANITIZE)
  set(KV_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${KV_SAN_FLAGS})
  add_link_options(${KV_SAN_FLAGS})
  # Programs at a fixed address: as position-independent executables, the sanitizers' metadata needs some
  # half a million relocations (and as many written pages) each time a test program starts.
  add_link_options(-no-pie)
  # Line tables only: the reports still name function, file and line (inlined frames too), and the
  # compile skips describing every variable, which costs about as much again as the code.
  add_compile_options(-g1)
  # -O1 runs the sanitized tests several times faster than -O0; Debug keeps its assertions (no NDEBUG).
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-O1)
    # The sanitizers' checks hide value ranges from GCC's flow-sensitive warnings, which then report
    # faults that cannot happen; they stay warnings here and errors in the optimised build.
    add_compile_options(-Wno-error=format-truncation -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow
                        -Wno-error=array-bounds)
  endif()
endif()
if(KV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

add_compile_options(${KV_FP_FLAGS} ${KV_WARN_FLAGS})

# Every subsystem is an OBJECT library; kv_subsystem(name files...) makes one.
function(kv_subsystem name)
  add_library(${name} OBJECT ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC PkgConfig::SDL2 PkgConfig::OPENAL PkgConfig::FFMPEG Threads::Threads)
endfunction()

# The shared game subsystems in link order (subsystems 1 to 6 and 8 to 10), then the program's top.
set(KV_GAME_OBJECTS kv_core kv_core_sound kv_engine3d kv_battlefield kv_robots kv_logic kv_ai kv_ui kv_frontend kv_net kv_game)

# kv_game_program(target renderer_object_library): one build of the game.
function(kv_game_program target renderer)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/apps/game_main.cpp)
  set(objs "")
  foreach(lib kv_platform ${KV_GAME_OBJECTS} kv_render ${renderer})
    list(APPEND objs $<TARGET_OBJECTS:${lib}>)
  endforeach()
  target_sources(${target} PRIVATE ${objs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE PkgConfig::SDL2 PkgConfig::OPENAL PkgConfig::FFMPEG PkgConfig::EPOXY Threads::Threads m)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_DATA_DIR})
endfunction()

# lld links a program or test in about half the CPU time of the default linker, and the test command links
# some sixty per build; the default linker where lld is missing (or with -DKV_LLD=OFF). One thread each:
# the build runs links side by side, and lld's own threads there cost twice the CPU for no shorter wait.
option(KV_LLD "Link with lld when it is installed" ON)
find_program(KV_LLD_PROGRAM ld.lld)
if(KV_LLD AND KV_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld -Wl,--threads=1)
endif()
