# Configures the project with platforms it cannot build; each configure must
# fail with its own message, before anything is generated.
# Run: cmake -DTALMIRE_SOURCE_DIR=<src> -DWORK_DIR=<dir> -DGENERATOR=<gen> -P refuse_platform.cmake
set(cases
  # value | what the message must say
  "cocoa|AppKit \\+ WKWebView backend is planned but not built.*docs/porting\\.md"
  "qt|TALMIRE_PLATFORM must be gtk, none or cocoa, got 'qt'")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 platform)
  list(GET parts 1 expected)
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${TALMIRE_SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
            "-DTALMIRE_PLATFORM=${platform}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  set(generated FALSE)
  if(EXISTS "${WORK_DIR}/build/Makefile" OR EXISTS "${WORK_DIR}/build/build.ninja")
    set(generated TRUE)
  endif()
  file(REMOVE_RECURSE "${WORK_DIR}")
  if(result EQUAL 0 OR generated)
    message(FATAL_ERROR "TALMIRE_PLATFORM=${platform} was not refused:\n${out}\n${err}")
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
  if(NOT flat MATCHES "${expected}")
    message(FATAL_ERROR "TALMIRE_PLATFORM=${platform} failed, but not with its message:\n${err}")
  endif()
  message(STATUS "TALMIRE_PLATFORM=${platform}: refused as expected")
endforeach()
