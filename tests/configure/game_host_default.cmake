# The game host of a build folder: the first configure without
# TALMIRE_GAME_HOST takes the build's default, a configure that names one
# sets it, and a later configure without it keeps what the folder has (what
# `make package` relies on when GAME_HOST is not given). Each configure's
# compiled-in start address follows.
# Run: cmake -DTALMIRE_SOURCE_DIR=<src> -DWORK_DIR=<dir> -DGENERATOR=<gen> -P game_host_default.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(steps
  # -D given to the configure (or -) | the host the folder must have then
  "-|play.talmire.example"
  "-DTALMIRE_GAME_HOST=games.example.org|games.example.org"
  "-|games.example.org")
foreach(step ${steps})
  string(REPLACE "|" ";" parts "${step}")
  list(GET parts 0 given)
  list(GET parts 1 expected)
  set(args -DTALMIRE_PLATFORM=none -DTALMIRE_BUILD_TESTS=OFF -DTALMIRE_BUILD_BENCH=OFF)
  if(NOT given STREQUAL "-")
    list(APPEND args "${given}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${TALMIRE_SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}" ${args}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${WORK_DIR}")
    message(FATAL_ERROR "configure (${given}) failed:\n${out}\n${err}")
  endif()
  file(STRINGS "${WORK_DIR}/build/CMakeCache.txt" cached REGEX "^TALMIRE_GAME_HOST:")
  file(READ "${WORK_DIR}/build/config/app.json" app_json)
  string(JSON start GET "${app_json}" app windows 0 url)
  if(NOT cached STREQUAL "TALMIRE_GAME_HOST:STRING=${expected}"
     OR NOT start MATCHES "^https://${expected}/play/\\?")
    file(REMOVE_RECURSE "${WORK_DIR}")
    message(FATAL_ERROR "after configuring with '${given}': '${cached}', start address '${start}'; "
                        "expected the host ${expected}")
  endif()
  message(STATUS "configured with '${given}': ${expected}")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
