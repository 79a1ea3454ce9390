# Makes the Debian package afresh in PACKAGE_DIR from the build users get: DIST_BUILD_DIR,
# configured as scripts/package configures build-dist (dist/PackageBuild.cmake: no remote control
# for tests, no tests, /usr, Debian's hardening flags), and brought up to date with the sources
# first. The tests then look into what is shipped, not into the development build.
# Usage: cmake -DCPACK=... -DSOURCE_DIR=... -DDIST_BUILD_DIR=... -DPACKAGE_DIR=...
#              [-DGENERATOR=Ninja] -P MakePackage.cmake
execute_process(
    COMMAND ${CMAKE_COMMAND} -C ${SOURCE_DIR}/dist/PackageBuild.cmake
            -S ${SOURCE_DIR} -B ${DIST_BUILD_DIR} -G ${GENERATOR}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIST_BUILD_DIR} OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)

# A package for users must not carry the remote control.
file(STRINGS ${DIST_BUILD_DIR}/CMakeCache.txt hooks REGEX "^OMBREL_TEST_HOOKS:BOOL=")
if(NOT hooks STREQUAL "OMBREL_TEST_HOOKS:BOOL=OFF")
    message(FATAL_ERROR "${DIST_BUILD_DIR} is built with the test hooks (${hooks})")
endif()
file(STRINGS ${DIST_BUILD_DIR}/ombrel hook LIMIT_COUNT 1 REGEX "OMBREL_TEST_HOOK")
if(hook)
    message(FATAL_ERROR "${DIST_BUILD_DIR}/ombrel answers a test hook; it must not be packaged")
endif()

file(REMOVE_RECURSE ${PACKAGE_DIR})
execute_process(
    COMMAND ${CPACK} -G DEB -B ${PACKAGE_DIR}
            --config ${DIST_BUILD_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${DIST_BUILD_DIR}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
