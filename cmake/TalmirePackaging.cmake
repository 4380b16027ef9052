# Installation and the Debian package. `cmake --install` lays the program out
# under the prefix as the package does under /usr:
#
#   lib/talmire-client/talmire-client                  the executable
#   lib/talmire-client/talmire-web-extensions/*.so     its web-process extension
#   bin/talmire-client -> ../lib/talmire-client/talmire-client
#   share/applications/<identifier>.desktop
#   share/icons/hicolor/<N>x<N>/apps/<identifier>.png  N = 16 ... 512
#   share/doc/talmire-client/copyright, changelog.gz
#   share/man/man1/talmire-client.1.gz
#
# The executable looks for its extension beside its real path, so the link
# works. `cpack` in a build folder packs the same layout as a .deb
# (scripts/package.sh, which `make package` runs, also checks the package).
# The build folder keeps its own layout: none of this changes what it holds.

# Names and version come from the compiled-in configuration; the description
# is the package information's (src/lib/generated_context.cpp).
file(READ "${PROJECT_SOURCE_DIR}/config/app.json.in" _talmire_app_json)
string(JSON TALMIRE_PRODUCT_NAME GET "${_talmire_app_json}" productName)
string(JSON TALMIRE_IDENTIFIER GET "${_talmire_app_json}" identifier)
string(JSON TALMIRE_PACKAGE_VERSION GET "${_talmire_app_json}" version)
set(TALMIRE_PACKAGE_NAME "talmire-client")
set(TALMIRE_PACKAGE_DESCRIPTION "TALMIRE desktop client")
set(TALMIRE_PACKAGE_MAINTAINER "TALMIRE client developers <client@talmire.example>" CACHE STRING
    "The Maintainer field of the Debian package")

set(_talmire_app_dir "lib/${TALMIRE_PACKAGE_NAME}")
set(_talmire_out "${CMAKE_BINARY_DIR}/packaging")
set(_talmire_read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The executable (named after the package), and the extension in a folder
# of the same name as in the build folder.
install(TARGETS talmire-client RUNTIME DESTINATION "${_talmire_app_dir}")
get_target_property(_talmire_extension_dir talmire-web-extension LIBRARY_OUTPUT_DIRECTORY)
cmake_path(GET _talmire_extension_dir FILENAME _talmire_extension_dir_name)
install(TARGETS talmire-web-extension
        LIBRARY DESTINATION "${_talmire_app_dir}/${_talmire_extension_dir_name}"
        PERMISSIONS ${_talmire_read_only})

# The command on the PATH: a relative link, so that it also holds under DESTDIR.
file(MAKE_DIRECTORY "${_talmire_out}/bin")
file(CREATE_LINK "../${_talmire_app_dir}/${TALMIRE_PACKAGE_NAME}"
     "${_talmire_out}/bin/${TALMIRE_PACKAGE_NAME}" SYMBOLIC)
install(FILES "${_talmire_out}/bin/${TALMIRE_PACKAGE_NAME}" DESTINATION bin)

# The desktop entry, named after the identifier.
configure_file("${PROJECT_SOURCE_DIR}/packaging/app.desktop.in"
               "${_talmire_out}/${TALMIRE_IDENTIFIER}.desktop" @ONLY)
install(FILES "${_talmire_out}/${TALMIRE_IDENTIFIER}.desktop" DESTINATION share/applications)

# The icon set as icon theme sizes (taken from its files, nothing is scaled).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_talmire_icon_dir "${PROJECT_SOURCE_DIR}/config/icons")
set(_talmire_theme_icons "")
foreach(size 16 32 48 64 128 256 512)
  list(APPEND _talmire_theme_icons "${_talmire_out}/icons/${size}x${size}/apps/${TALMIRE_IDENTIFIER}.png")
endforeach()
add_custom_command(
  OUTPUT ${_talmire_theme_icons}
  COMMAND "${Python3_EXECUTABLE}" "${_talmire_icon_dir}/theme_icons.py" "${_talmire_icon_dir}"
          "${_talmire_out}/icons" "${TALMIRE_IDENTIFIER}"
  DEPENDS "${_talmire_icon_dir}/theme_icons.py" "${_talmire_icon_dir}/make_icons.py"
          "${_talmire_icon_dir}/icon.icns"
          "${_talmire_icon_dir}/icon.ico" "${_talmire_icon_dir}/128x128.png"
  COMMENT "Icon theme sizes of the icon set"
  VERBATIM)
add_custom_target(talmire_theme_icons ALL DEPENDS ${_talmire_theme_icons})
install(DIRECTORY "${_talmire_out}/icons/" DESTINATION share/icons/hicolor
        FILE_PERMISSIONS ${_talmire_read_only})

# The package's documents: copyright, and the changelog and the manual page
# compressed without a time stamp (the same input gives the same bytes).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(_talmire_compressed "")
foreach(doc changelog ${TALMIRE_PACKAGE_NAME}.1)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/${doc}.in" "${_talmire_out}/${doc}" @ONLY)
  add_custom_command(
    OUTPUT "${_talmire_out}/${doc}.gz"
    COMMAND "${GZIP_EXECUTABLE}" -9 -n -f -k "${_talmire_out}/${doc}"
    DEPENDS "${_talmire_out}/${doc}"
    VERBATIM)
  list(APPEND _talmire_compressed "${_talmire_out}/${doc}.gz")
endforeach()
add_custom_target(talmire_package_docs ALL DEPENDS ${_talmire_compressed})
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${_talmire_out}/changelog.gz"
        DESTINATION "share/doc/${TALMIRE_PACKAGE_NAME}")
install(FILES "${_talmire_out}/${TALMIRE_PACKAGE_NAME}.1.gz" DESTINATION share/man/man1)

# The Debian package: talmire-client_<version>_<arch>.deb in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME "${TALMIRE_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${TALMIRE_PACKAGE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TALMIRE_PACKAGE_DESCRIPTION}")
# The extended description, in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "The native desktop client of ${TALMIRE_PRODUCT_NAME}, an online game whose client is"
  "a web page served by the game's server. One window shows the game's play page"
  "over HTTPS, and the page reads the game's model pack, compiled into the"
  "program, without a network transfer.")
set(CPACK_PACKAGE_CONTACT "${TALMIRE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALMIRE_PACKAGE_MAINTAINER}")
# Not "games": Debian keeps those programs in /usr/games, this one is in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the shared libraries (dpkg-shlibdeps)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
