# Runs lintian, Debian's package checker, on the one .deb in PACKAGE_DIR and fails on any error
# (E:) or warning (W:) it reports; its notes at lower levels are shown but pass.
# Usage: cmake -DPACKAGE_DIR=... -P Lintian.cmake
find_program(LINTIAN lintian)
if(NOT LINTIAN)
    message(FATAL_ERROR "lintian is not installed (scripts/setup installs it)")
endif()
file(GLOB debs ${PACKAGE_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${PACKAGE_DIR}, found: ${debs}")
endif()

# Every tag at every level but the pedantic and experimental ones, each with its explanation;
# the verdict is read from the tags, not from lintian's exit status.
execute_process(COMMAND ${LINTIAN} --fail-on none --display-info --info --no-tag-display-limit
                        ${debs}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("${report}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian could not check ${debs} (exit status ${status})")
endif()
string(REGEX MATCHALL "\n[EW]: [^\n]*" found "\n${report}")
if(found)
    list(JOIN found "" found)
    message(FATAL_ERROR "lintian finds errors or warnings in ${debs}:${found}")
endif()
