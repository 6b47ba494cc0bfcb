# The packages, made by CPack from the install rules (scripts/package):
#   Linux:   tintora_<version>_amd64.deb
#   Windows: Tintora-<version>-win64.zip (portable) and
#            Tintora-<version>-win64-setup.exe (NSIS installer)
set (CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set (CPACK_PACKAGE_VENDOR "${TINTORA_VENDOR}")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TINTORA_SUMMARY}")
set (CPACK_PACKAGE_HOMEPAGE_URL "${TINTORA_AUTHOR_URL}")
set (CPACK_PACKAGE_CONTACT "${TINTORA_MAINTAINER}")
set (CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set (CPACK_PACKAGE_INSTALL_DIRECTORY "${PROJECT_NAME}")

# Reproducible packages (cmake/Reproducible.cmake): the build's one time for
# every file in the archives (cmake/CPackOptions.cmake), folders 0755 in
# CPack's staging whatever the umask, and the ZIP normalised by
# strip-nondeterminism (its DOS times are local time)
set (CPACK_TINTORA_SOURCE_DATE_EPOCH "${TINTORA_SOURCE_DATE_EPOCH}")
set (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set (CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/CPackStripNondeterminism.cmake")
set (CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake")

if (TINTORA_PLATFORM STREQUAL "windows")
    set (CPACK_GENERATOR "ZIP;NSIS")
    set (CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")
    set (CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

    # Debian's Wine runs only 64-bit programs, and so does a 64-bit program's
    # installer best: install into the 64-bit Program Files.
    # The installer keeps no file times: CPack writes its page settings
    # (NSIS.InstallOptions.ini) when it packs, which would put the time of
    # packing into every installer. Installed files get the install time.
    set (CPACK_NSIS_DEFINES "Target amd64-unicode\n  SetDateSave off")
    set (CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set (CPACK_NSIS_PACKAGE_NAME "${PROJECT_NAME}")
    set (CPACK_NSIS_DISPLAY_NAME "${PROJECT_NAME}")
    set (CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
    set (CPACK_PACKAGE_EXECUTABLES "Tintora" "${PROJECT_NAME}")
    set (CPACK_NSIS_INSTALLED_ICON_NAME "Tintora.exe")
    set (CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/Tintora.ico")
    set (CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/Tintora.ico")
    set (CPACK_NSIS_URL_INFO_ABOUT "${TINTORA_AUTHOR_URL}")
    set (CPACK_NSIS_CONTACT "${TINTORA_MAINTAINER}")
    set (CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # Per-generator file names: cmake/CPackOptions.cmake
else()
    set (CPACK_GENERATOR "DEB")
    set (CPACK_STRIP_FILES ON)      # the Windows build links stripped already
    set (CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set (CPACK_DEBIAN_PACKAGE_NAME "${TINTORA_PACKAGE}")
    set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set (CPACK_DEBIAN_PACKAGE_SECTION "devel")
    set (CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
    set (CPACK_DEBIAN_PACKAGE_MAINTAINER "${TINTORA_MAINTAINER}")
    # CPack puts the summary above it as the first line.
    set (CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "${PROJECT_NAME} is a reference chart for programmers who use the named\n\
colours of the JUCE framework: one window with 143 colour swatches in\n\
rows A to I and columns 1 to 17, and a drop-down list that names every\n\
swatch by row and column with its JUCE name and ARGB value.")

    # Libraries linked directly come from dpkg-shlibdeps (libX11 for the
    # eyedropper's own connection). libdbus (the desktop portal) is opened
    # with dlopen on first use, and so are the X11 libraries that JUCE opens
    # itself, which dpkg-shlibdeps cannot see:
    # libX11 is needed for any window at all; libXext (shared-memory drawing) and
    # libXrandr (monitor areas and scale) are used on every start; Xinerama
    # and Xcursor are fallbacks and extras. xdg-utils opens the link.
    set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libdbus-1-3")
    set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libxinerama1, libxcursor1")
endif()

include (CPack)
