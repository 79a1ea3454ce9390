# The build users get, the one the Debian package is made from: no remote control for tests, no
# tests, installed under /usr, and compiled and linked with Debian's hardening flags as
# dpkg-buildflags gives them with every hardening feature on (stack protector, fortified libc
# calls, format checks, read-only relocations bound at start, -z now). scripts/package and the
# package tests both configure it this way:
#
#   cmake -C dist/PackageBuild.cmake -S . -B build-dist -G Ninja
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
set(OMBREL_TEST_HOOKS OFF CACHE BOOL "" FORCE)
set(BUILD_TESTING OFF CACHE BOOL "" FORCE)
set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "" FORCE)

set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the sources, so that -ffile-prefix-map shortens their paths in the debug data.
    execute_process(COMMAND dpkg-buildflags --get ${kind}
        WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
        OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_CXX_FLAGS "${CPPFLAGS} ${CXXFLAGS}" CACHE STRING "" FORCE)
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS "${LDFLAGS}" CACHE STRING "" FORCE)
endforeach()
