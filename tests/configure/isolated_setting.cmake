# TALMIRE_CROSS_ORIGIN_ISOLATED reaches the program: configured on, the
# generated build settings say so; configured off again (the default), they
# say not. Configures only the neutral layers, builds nothing.
# Run: cmake -DTALMIRE_SOURCE_DIR=<src> -DWORK_DIR=<dir> -DGENERATOR=<gen> -P isolated_setting.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(header "${WORK_DIR}/build/generated/talmire/build_settings.hpp")
foreach(case "ON|true" "OFF|false")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 value)
  list(GET parts 1 expected)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${TALMIRE_SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
            -DTALMIRE_PLATFORM=none -DTALMIRE_BUILD_TESTS=OFF -DTALMIRE_BUILD_BENCH=OFF
            -DTALMIRE_BUILD_FUZZ=OFF "-DTALMIRE_CROSS_ORIGIN_ISOLATED=${value}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring with TALMIRE_CROSS_ORIGIN_ISOLATED=${value} failed:\n${out}\n${err}")
  endif()
  file(READ "${header}" settings)
  if(NOT settings MATCHES "inline constexpr bool kCrossOriginIsolated = ${expected};")
    message(FATAL_ERROR "TALMIRE_CROSS_ORIGIN_ISOLATED=${value} did not give ${expected}:\n${settings}")
  endif()
  message(STATUS "TALMIRE_CROSS_ORIGIN_ISOLATED=${value}: kCrossOriginIsolated = ${expected}")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
