# The releases as CHANGELOG.md lists them, newest first: each a heading "## <version> (<date>)"
# and a list of "- " items whose lines go on indented by two blanks. Gives
#   OMBREL_RELEASES                  the versions, newest first
#   OMBREL_RELEASE_<version>_DATE    its date, YYYY-MM-DD
#   OMBREL_RELEASE_<version>_NOTES   its items as written, the backquotes dropped
#   OMBREL_RELEASE_DATE              the date of this build's version
#   OMBREL_METAINFO_RELEASES         the <release> elements of the software centre's metainfo
# The newest entry must be the project's version: a release is not made without its notes.
set(changelog_md ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_md})
file(READ ${changelog_md} changelog)
# Read as a string, never as a list: the notes may hold semicolons and brackets.
string(REPLACE "`" "" changelog "${changelog}")

set(OMBREL_RELEASES)
set(OMBREL_METAINFO_RELEASES "")
string(FIND "${changelog}" "\n## " heading)
while(heading GREATER -1)
    math(EXPR start "${heading} + 4")
    string(SUBSTRING "${changelog}" ${start} -1 changelog)
    string(FIND "${changelog}" "\n## " heading)
    string(SUBSTRING "${changelog}" 0 ${heading} section)
    if(NOT section MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)\n")
        string(REGEX MATCH "^[^\n]*" title "${section}")
        message(FATAL_ERROR "CHANGELOG.md: \"## ${title}\" is not \"## <version> (YYYY-MM-DD)\"")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    string(FIND "${section}" "\n" end_of_title)
    string(SUBSTRING "${section}" ${end_of_title} -1 notes)
    string(STRIP "${notes}" notes)
    if(NOT notes MATCHES "^- ")
        message(FATAL_ERROR "CHANGELOG.md: the notes of ${version} are not a list of \"- \" items")
    endif()
    list(APPEND OMBREL_RELEASES ${version})
    set(OMBREL_RELEASE_${version}_DATE ${date})
    set(OMBREL_RELEASE_${version}_NOTES "${notes}")

    # One <li> an item, its lines joined, in XML.
    string(REPLACE "&" "&amp;" items "${notes}")
    string(REPLACE "<" "&lt;" items "${items}")
    string(REPLACE ">" "&gt;" items "${items}")
    string(REPLACE "\n  " " " items "\n${items}")
    string(REGEX REPLACE "\n- ([^\n]*)" "\n          <li>\\1</li>" items "${items}")
    string(APPEND OMBREL_METAINFO_RELEASES
        "    <release version=\"${version}\" date=\"${date}\">\n"
        "      <description>\n"
        "        <ul>${items}\n"
        "        </ul>\n"
        "      </description>\n"
        "    </release>\n")
endwhile()
string(REGEX REPLACE "\n$" "" OMBREL_METAINFO_RELEASES "${OMBREL_METAINFO_RELEASES}")

if(NOT OMBREL_RELEASES)
    message(FATAL_ERROR "CHANGELOG.md lists no release")
endif()
list(GET OMBREL_RELEASES 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "CHANGELOG.md's newest entry is ${newest}, but the project's version is "
                        "${PROJECT_VERSION}: add \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" with "
                        "what it changes at the top")
endif()
set(OMBREL_RELEASE_DATE ${OMBREL_RELEASE_${PROJECT_VERSION}_DATE})
