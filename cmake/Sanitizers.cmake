# Sanitizer and fuzzing builds. Included from the top-level CMakeLists.txt right after project(),
# so that the flags reach every target of the build folder: the libraries, both solver variants,
# gridwarden and the tests.
#
#   -DTARNWICK_SANITIZE=address,undefined   AddressSanitizer and UndefinedBehaviorSanitizer
#                                           (g++ or clang++); every run-time error aborts.
#   -DTARNWICK_SANITIZE=thread              ThreadSanitizer. With g++ the OpenMP runtime (libgomp)
#                                           is not instrumented and its own synchronisation is
#                                           invisible to the race detector; use clang++, whose
#                                           OpenMP runtime (libomp) reports its barriers, locks
#                                           and critical sections to ThreadSanitizer through the
#                                           Archer tool (scripts/sanitize.sh loads it).
#   -DTARNWICK_FUZZ=ON                      libFuzzer targets of fuzz/ (clang++ only); the whole
#                                           build is then instrumented for coverage and checked
#                                           by AddressSanitizer and UndefinedBehaviorSanitizer.
#
# The presets of CMakePresets.json set these up in build folders of their own; scripts/sanitize.sh
# and scripts/fuzz.sh run them.

set(TARNWICK_SANITIZE "" CACHE STRING
    "Sanitizers for every target: address,undefined or thread (empty: none)")
option(TARNWICK_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang++)" OFF)

set(_tarnwick_sanitizers "")
if(TARNWICK_SANITIZE)
  string(REPLACE "," ";" _tarnwick_sanitizers "${TARNWICK_SANITIZE}")
endif()
if(TARNWICK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARNWICK_FUZZ needs clang++ (libFuzzer): configure with "
                        "-DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT _tarnwick_sanitizers)
    set(_tarnwick_sanitizers address undefined)
  endif()
endif()

foreach(_s IN LISTS _tarnwick_sanitizers)
  if(NOT _s MATCHES "^(address|undefined|thread)$")
    message(FATAL_ERROR "TARNWICK_SANITIZE: unknown sanitizer '${_s}' "
                        "(use address,undefined or thread)")
  endif()
endforeach()
if("thread" IN_LIST _tarnwick_sanitizers AND "address" IN_LIST _tarnwick_sanitizers)
  message(FATAL_ERROR "TARNWICK_SANITIZE: thread cannot be combined with address")
endif()

if(_tarnwick_sanitizers)
  list(JOIN _tarnwick_sanitizers "," _tarnwick_sanitize_list)
  # Readable stacks in the reports (file and line; full debug information only where the build
  # type asks for it, since it costs compile time); the optimisation level of the build type is
  # kept, so the arithmetic is the one of the normal build.
  add_compile_options(-fsanitize=${_tarnwick_sanitize_list} -fno-omit-frame-pointer)
  if(NOT CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    add_compile_options(-g1)
  endif()
  add_link_options(-fsanitize=${_tarnwick_sanitize_list})
  if("undefined" IN_LIST _tarnwick_sanitizers)
    # Undefined behaviour stops the program instead of printing a line and going on, so a test
    # that meets it fails.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  message(STATUS "Sanitizers: ${_tarnwick_sanitize_list}")
endif()

if(TARNWICK_FUZZ)
  # Coverage instrumentation for every library; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
  message(STATUS "libFuzzer targets: fuzz/")
endif()
