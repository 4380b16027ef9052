# Configures the project with a remote game host and a trusted development
# certificate; the configure must fail with a message naming both options.
# Run: cmake -DTALMIRE_SOURCE_DIR=<src> -DWORK_DIR=<dir> -DGENERATOR=<gen> -P refuse_remote_dev_trust.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(cert "${WORK_DIR}/cert.pem")
file(WRITE "${cert}" "not needed: the check runs before the certificate is read\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${TALMIRE_SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
          -DTALMIRE_GAME_HOST=play.talmire.example:443 "-DTALMIRE_DEV_TRUSTED_CERT=${cert}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK_DIR}")
if(result EQUAL 0)
  message(FATAL_ERROR "configuring with a remote host and a trusted certificate succeeded:\n${out}")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
if(NOT flat MATCHES "TALMIRE_DEV_TRUSTED_CERT" OR NOT flat MATCHES "TALMIRE_GAME_HOST"
   OR NOT flat MATCHES "play\\.talmire\\.example:443")
  message(FATAL_ERROR "the configure failed, but not with the development trust message:\n${err}")
endif()
message(STATUS "refused as expected")
