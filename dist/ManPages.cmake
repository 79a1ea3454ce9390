# ombrel(1), ombrel-unit(1) and ombrel-cli(1), with this build's version and paths, gzipped as
# Debian wants.
find_program(GZIP gzip REQUIRED)
foreach(page ombrel.1 ombrel-unit.1 ombrel-cli.1)
    set(text ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
    configure_file(${page}.in ${text} @ONLY)
    add_custom_command(OUTPUT ${text}.gz
        COMMAND ${GZIP} -9 --no-name --force --keep ${text}
        DEPENDS ${text}
        COMMENT "Compressing ${page}"
        VERBATIM)
    install(FILES ${text}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND man_pages ${text}.gz)
endforeach()
add_custom_target(ombrel_man_pages ALL DEPENDS ${man_pages})
