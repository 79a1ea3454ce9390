# Run by CPack on each Debian package it made: makes it again with dpkg-deb, without the postinst
# and postrm that CPack added to run ldconfig. The package's only library is the help window's
# module in /usr/lib/ombrel, which the program loads by its path; the loader's cache never lists
# that folder. Any other control file stops the build: this script would not know what to keep.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    set(tree "${deb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB scripts RELATIVE "${tree}/DEBIAN" "${tree}/DEBIAN/*")
    list(REMOVE_ITEM scripts control md5sums)
    foreach(script IN LISTS scripts)
        file(STRINGS "${tree}/DEBIAN/${script}" lines)
        # What is left once the shell's boilerplate and the ldconfig call are gone.
        list(FILTER lines EXCLUDE REGEX "^[ \t]*(#.*|set -e|if .*; then|fi|ldconfig)?$")
        if(NOT script MATCHES "^(postinst|postrm)$" OR lines)
            message(FATAL_ERROR "${deb}: ${script} is not CPack's ldconfig call; keep it or drop it "
                                "in ${CMAKE_CURRENT_LIST_FILE}")
        endif()
        file(REMOVE "${tree}/DEBIAN/${script}")
    endforeach()
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
