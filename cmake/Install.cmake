# What `cmake --install` puts where (GNUInstallDirs, so --prefix and DESTDIR
# are honoured), and the texts that go with the program.
#
# Linux: bin/tintora, its menu entry, icons in every size of the hicolor
# theme, AppStream metainfo, a man page, the copyright file and changelog.
# Windows: Tintora.exe beside LICENSE.txt and README.txt (the ZIP and the
# installer are made from that).
include (GNUInstallDirs)

# The one application id: it names the menu entry, the icons and the
# metainfo. Reverse DNS of the author's domain, as desktops expect.
set (TINTORA_APP_ID "example.kestravo.Tintora" CACHE STRING
     "Reverse-DNS application id (names the .desktop file, the icons and the metainfo)")

if (NOT TINTORA_APP_ID MATCHES "^[a-z][a-z0-9]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$")
    message (FATAL_ERROR "TINTORA_APP_ID must be a reverse-DNS id such as org.example.Tintora "
                         "(letters, digits and '_', segments not starting with a digit); got: '${TINTORA_APP_ID}'")
endif()

# Where the metainfo's screenshot (docs/screenshot.png) is published.
set (TINTORA_SCREENSHOT_BASE_URL "https://kestravo.example/tintora/" CACHE STRING
     "https address under which docs/screenshot.png is published")

if (NOT TINTORA_SCREENSHOT_BASE_URL MATCHES "${TINTORA_HTTPS_URL_PATTERN}")
    message (FATAL_ERROR "TINTORA_SCREENSHOT_BASE_URL must be a plain https URL; got: '${TINTORA_SCREENSHOT_BASE_URL}'")
endif()

string (REGEX REPLACE "/+$" "" TINTORA_SCREENSHOT_URL "${TINTORA_SCREENSHOT_BASE_URL}")
string (APPEND TINTORA_SCREENSHOT_URL "/screenshot.png")

set (TINTORA_MAINTAINER "${TINTORA_VENDOR} <tintora@kestravo.example>" CACHE STRING
     "Maintainer named in the Debian package and its changelog: Name <address>")

if (NOT TINTORA_MAINTAINER MATCHES "^[^<>\n]+ <[^<> \n]+@[^<> \n]+>$")
    message (FATAL_ERROR "TINTORA_MAINTAINER must read 'Name <address>'; got: '${TINTORA_MAINTAINER}'")
endif()

set (TINTORA_SUMMARY "Look up the names and values of JUCE's colours")

if (TINTORA_PLATFORM STREQUAL "windows")
    install (TARGETS Tintora RUNTIME DESTINATION .)
    install (FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
    configure_file ("${PROJECT_SOURCE_DIR}/resources/windows/README.txt.in"
                    "${PROJECT_BINARY_DIR}/package/README.txt" @ONLY NEWLINE_STYLE CRLF)
    install (FILES "${PROJECT_BINARY_DIR}/package/README.txt" DESTINATION .)
    return()
endif()

#==============================================================================
# Linux programs are named in lower case; the window title stays the name.
string (TOLOWER "${PROJECT_NAME}" TINTORA_PACKAGE)
set (TINTORA_EXECUTABLE "${TINTORA_PACKAGE}")
string (TOUPPER "${TINTORA_EXECUTABLE}" TINTORA_EXECUTABLE_UPPER)
set_target_properties (Tintora PROPERTIES OUTPUT_NAME "${TINTORA_EXECUTABLE}")

set (_linux "${PROJECT_SOURCE_DIR}/resources/linux")
set (_out "${PROJECT_BINARY_DIR}/package")

configure_file ("${_linux}/tintora.desktop.in" "${_out}/${TINTORA_APP_ID}.desktop" @ONLY)
configure_file ("${_linux}/copyright.in" "${_out}/copyright" @ONLY)

# The developer id is the app id's domain part.
string (REGEX REPLACE "\\.[^.]+$" "" TINTORA_DEVELOPER_ID "${TINTORA_APP_ID}")
configure_file ("${_linux}/tintora.metainfo.xml.in" "${_out}/${TINTORA_APP_ID}.metainfo.xml" @ONLY)

# Debian wants both compressed, reproducibly (no name or time in the header).
execute_process (COMMAND date -u -R -d "${TINTORA_RELEASE_DATE} 12:00:00"
                 OUTPUT_VARIABLE TINTORA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                 COMMAND_ERROR_IS_FATAL ANY)
configure_file ("${_linux}/changelog.in" "${_out}/changelog" @ONLY)
configure_file ("${_linux}/tintora.1.in" "${_out}/${TINTORA_EXECUTABLE}.1" @ONLY)

find_program (GZIP_PROGRAM gzip REQUIRED)

foreach (text IN ITEMS changelog ${TINTORA_EXECUTABLE}.1)
    add_custom_command (OUTPUT "${_out}/${text}.gz"
                        COMMAND "${GZIP_PROGRAM}" -9 -n -c "${_out}/${text}" > "${_out}/${text}.gz"
                        DEPENDS "${_out}/${text}" VERBATIM)
    list (APPEND _compressed "${_out}/${text}.gz")
endforeach()

add_custom_target (tintora_package_texts ALL DEPENDS ${_compressed})

install (TARGETS Tintora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install (FILES "${_out}/${TINTORA_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install (FILES "${_out}/${TINTORA_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install (FILES "${_out}/${TINTORA_EXECUTABLE}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install (FILES "${_out}/copyright" "${_out}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${TINTORA_PACKAGE}")

foreach (size IN LISTS TINTORA_ICON_SIZES)
    install (FILES "${PROJECT_SOURCE_DIR}/resources/icons/tintora-${size}.png"
             DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
             RENAME "${TINTORA_APP_ID}.png")
endforeach()
