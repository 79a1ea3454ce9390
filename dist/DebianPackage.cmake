# `cpack` in the build directory makes ombrel_<version>-1_<arch>.deb of everything
# `cmake --install` puts in place, under /usr. scripts/package builds it the way users get it:
# without the test hook.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrel)
set(CPACK_PACKAGE_VENDOR Quorvale)
set(CPACK_PACKAGE_CONTACT "Quorvale <support@quorvale.example>")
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

include(CPack)
