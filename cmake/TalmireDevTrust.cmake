# Development trust (TALMIRE_DEV_TRUSTED_CERT) is for a game server on this
# machine only: localhost or an address in 127.0.0.0/8, with or without a
# port. IPv6 literals ([::1]) are not accepted as TALMIRE_GAME_HOST at all.

# Sets `out_var` to a message explaining why `host` may not be combined with
# a trusted certificate, or to "" when it may.
function(talmire_dev_trust_refusal host cert out_var)
  set(refusal "")
  if(cert)
    string(REGEX REPLACE ":[0-9]+$" "" name "${host}")
    string(TOLOWER "${name}" name)
    set(octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")
    if(NOT name STREQUAL "localhost" AND NOT name MATCHES "^127\\.${octet}\\.${octet}\\.${octet}$")
      set(refusal
          "TALMIRE_DEV_TRUSTED_CERT is set, but TALMIRE_GAME_HOST '${host}' is not on this "
          "machine. A trusted development certificate is only for a game server on localhost "
          "or 127.0.0.0/8 (with or without a port). Leave TALMIRE_DEV_TRUSTED_CERT empty for "
          "a build that talks to a real server: such a build trusts the system's certificates only.")
      string(JOIN "" refusal ${refusal})
    endif()
  endif()
  set(${out_var} "${refusal}" PARENT_SCOPE)
endfunction()
