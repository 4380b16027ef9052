# Boost.URL compiled from its headers into a static library of the build's
# own, for a standard library other than the one Debian's libboost_url was
# built against. Provides the same target name as find_package's component.
add_library(talmire_boost_url STATIC "${CMAKE_CURRENT_LIST_DIR}/boost_url.cpp")
target_link_libraries(talmire_boost_url PUBLIC Boost::headers)
# The library's code is compiled into this one object; users see plain declarations.
target_compile_definitions(talmire_boost_url PUBLIC BOOST_URL_NO_LIB)
add_library(Boost::url ALIAS talmire_boost_url)
