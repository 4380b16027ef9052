# Which game hosts may be combined with a trusted development certificate.
# Run: cmake -DTALMIRE_SOURCE_DIR=<src> -P dev_trust_hosts.cmake
include("${TALMIRE_SOURCE_DIR}/cmake/TalmireDevTrust.cmake")

set(on_this_machine localhost localhost:48443 LOCALHOST LocalHost:1 127.0.0.1 127.0.0.1:8443
    127.255.255.254 127.1.2.3:65535 127.0.0.0)
set(elsewhere play.talmire.example play.talmire.example:443 example.com:48443 localhost.example
    localhost.example:48443 mylocalhost evil-localhost 128.0.0.1 126.255.255.255 10.0.0.1:8443
    192.168.1.1 0.0.0.0 127.1 127.0.1 127.0.0.256 127.0.0.01 0127.0.0.1 127.0.0.1.example
    2130706433 0x7f000001)

set(failures "")
foreach(host IN LISTS on_this_machine)
  talmire_dev_trust_refusal("${host}" "/some/cert.pem" refusal)
  if(refusal)
    list(APPEND failures "refused local host ${host}")
  endif()
endforeach()
foreach(host IN LISTS elsewhere)
  talmire_dev_trust_refusal("${host}" "/some/cert.pem" refusal)
  if(NOT refusal)
    list(APPEND failures "admitted remote host ${host}")
  elseif(NOT refusal MATCHES "TALMIRE_DEV_TRUSTED_CERT" OR NOT refusal MATCHES "TALMIRE_GAME_HOST"
         OR NOT refusal MATCHES "'${host}'")
    list(APPEND failures "message for ${host} does not name both options and the host: ${refusal}")
  endif()
endforeach()
# Without a certificate any host goes (the release form).
foreach(host play.talmire.example 10.0.0.1:8443)
  talmire_dev_trust_refusal("${host}" "" refusal)
  if(refusal)
    list(APPEND failures "refused ${host} without a certificate")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "development trust check:\n  ${text}")
endif()
message(STATUS "development trust check: all cases hold")
