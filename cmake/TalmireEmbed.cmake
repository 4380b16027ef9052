# talmire_embed(<target> HEADER <name.hpp> NAMESPACE <ns> FILES <symbol> <path> ...)
#
# Makes a static library <target> that carries each file read-only in the
# program image through the assembler's binary include (no generated arrays),
# and a header <name.hpp> declaring `std::span<const std::byte> <symbol>()`
# in namespace <ns> for each. Every blob is followed by one NUL byte that the
# span does not count, so text files can also be read as C strings. The
# assembly works for ELF and Mach-O.
function(talmire_embed target)
  cmake_parse_arguments(ARG "" "HEADER;NAMESPACE" "FILES" ${ARGN})
  set(gen_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_embed")
  set(asm "${gen_dir}/${target}.S")
  set(hdr "${gen_dir}/include/${ARG_HEADER}")
  file(MAKE_DIRECTORY "${gen_dir}/include")

  set(asm_text "#if defined(__APPLE__)\n#define SYM(x) _##x\n    .section __TEXT,__const\n#else\n#define SYM(x) x\n    .section .rodata\n#endif\n")
  set(decls "")
  set(defs "")
  set(deps "")
  list(LENGTH ARG_FILES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_FILES ${i} sym)
    list(GET ARG_FILES ${j} path)
    get_filename_component(path "${path}" ABSOLUTE)
    list(APPEND deps "${path}")
    set(c_sym "talmire_embed_${target}_${sym}")
    string(APPEND asm_text
      "    .global SYM(${c_sym}_begin)\n    .global SYM(${c_sym}_end)\n"
      "    .balign 64\nSYM(${c_sym}_begin):\n    .incbin \"${path}\"\nSYM(${c_sym}_end):\n    .byte 0\n")
    string(APPEND decls "extern const unsigned char ${c_sym}_begin[];\nextern const unsigned char ${c_sym}_end[];\n")
    string(APPEND defs
      "inline std::span<const std::byte> ${sym}() noexcept {\n"
      "  return {reinterpret_cast<const std::byte*>(${c_sym}_begin),\n"
      "          static_cast<std::size_t>(${c_sym}_end - ${c_sym}_begin)};\n}\n")
  endforeach()
  string(APPEND asm_text "#if defined(__linux__) && defined(__ELF__)\n    .section .note.GNU-stack,\"\",%progbits\n#endif\n")

  file(GENERATE OUTPUT "${asm}" CONTENT "${asm_text}")
  file(GENERATE OUTPUT "${hdr}" CONTENT
"#pragma once
// Generated: files embedded read-only in the program image.
#include <cstddef>
#include <span>
extern \"C\" {
${decls}}
namespace ${ARG_NAMESPACE} {
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
${defs}// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
}  // namespace ${ARG_NAMESPACE}
")
  add_library(${target} STATIC "${asm}")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${deps}" LANGUAGE ASM)
  target_include_directories(${target} PUBLIC "${gen_dir}/include")
endfunction()
