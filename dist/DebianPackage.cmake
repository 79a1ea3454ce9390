# `cpack` in the build directory makes ombrel_<version>-1_<arch>.deb of everything
# `cmake --install` puts in place, under /usr. scripts/package builds it the way users get it:
# without the test hook.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrel)
set(CPACK_PACKAGE_VENDOR Quorvale)
set(CPACK_PACKAGE_CONTACT "${OMBREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configure and watch the Tarrowin speed-dependent lock controller")
# Lines of the long description, wrapped as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tarrowin Config (ombrel) sets up the Tarrowin remote unit, the speed-dependent"
    "lock controller fitted to the Kovanstrel 95+, over a serial cable: it reads the"
    "unit's six settings, writes them back, resets the unit and shows the road speed"
    "it reports."
    ""
    "The user's guide is included and opens without a network. ombrel-cli does the"
    "same from a terminal, with a history of what was written to which unit."
    "ombrel-unit, a simulated unit on a pseudo-terminal, lets you try the programs"
    "without a vehicle.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${OMBREL_SUPPORT_SITE}/")
# The libraries the programs and the help module link come from dpkg-shlibdeps. What it cannot
# see is added here: the SVG icon engine, a Qt plugin loaded when the first window shows its icon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are laid out for a face with Arial's metrics, which the program asks for by name
# (widgets/Appearance.cpp); the wider default faces would clip the labels.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-liberation2 | fonts-croscore | fonts-urw-base35")

# What Debian wants in /usr/share/doc/ombrel: the terms in its machine-readable copyright format,
# and the changelog, written from CHANGELOG.md's notes and compressed with gzip -9n.
install(FILES debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(debian_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian)
set(entries "")
foreach(version IN LISTS OMBREL_RELEASES)
    execute_process(COMMAND date --utc --rfc-email --date ${OMBREL_RELEASE_${version}_DATE}
        OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n  " "\n    " items "\n${OMBREL_RELEASE_${version}_NOTES}")
    string(REPLACE "\n- " "\n  * " items "${items}")
    string(APPEND entries
        "${CPACK_PACKAGE_NAME} (${version}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n"
        "${items}\n\n -- ${OMBREL_MAINTAINER}  ${date}\n\n")
endforeach()
string(REGEX REPLACE "\n\n$" "\n" entries "${entries}")
# Written only when it changes, so that an unchanged changelog is not compressed again.
file(WRITE ${debian_changelog}.new "${entries}")
file(COPY_FILE ${debian_changelog}.new ${debian_changelog} ONLY_IF_DIFFERENT)
add_custom_command(OUTPUT ${debian_changelog}.gz
    COMMAND ${GZIP} -9 --no-name --force --keep ${debian_changelog}
    DEPENDS ${debian_changelog}
    COMMENT "Compressing changelog.Debian"
    VERBATIM)
add_custom_target(ombrel_debian_changelog ALL DEPENDS ${debian_changelog}.gz)
install(FILES ${debian_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ombrel)

# Once the files are in place: the compilers' names out of the programs (CPack strips only the
# debugging data). Once the package is made: CPack's postinst and postrm out of it. CPack writes
# them, calling ldconfig, for any shared object under /usr/lib, even the help module in
# /usr/lib/ombrel where the dynamic loader never looks; the package needs no script of its own.
set(CPACK_OMBREL_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/StripComments.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/DropLdconfigScripts.cmake)

include(CPack)
