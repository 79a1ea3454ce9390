# Makes this build's Debian package afresh in PACKAGE_DIR, for the tests that look into it.
# Usage: cmake -DCPACK=... -DBUILD_DIR=... -DPACKAGE_DIR=... -P MakePackage.cmake
file(REMOVE_RECURSE ${PACKAGE_DIR})
execute_process(
    COMMAND ${CPACK} -G DEB -B ${PACKAGE_DIR}
            --config ${BUILD_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${BUILD_DIR}
    COMMAND_ERROR_IS_FATAL ANY)
