# Debian package of the three programs: cpack -G DEB (in the build folder).
set(CPACK_PACKAGE_NAME "brenik-tavrix-setup")
set(CPACK_PACKAGE_VENDOR "Brenik-Tavrix")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configuration tool for Brenik-Tavrix serial-to-Ethernet modules")
# The lines of the long description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Finds Brenik-Tavrix serial-to-Ethernet converter modules on every local\n\
network by UDP broadcast and reads and writes their parameters, over the LAN\n\
or over a serial port. Contains the desktop program brenik-setup (Qt 6), the\n\
command-line tool brenikctl and the module simulator brenik-sim, which answers\n\
only inside private network namespaces.")
set(CPACK_PACKAGE_CONTACT "Brenik-Tavrix <support@brenik-tavrix.example.org>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${CPACK_PACKAGE_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brenik-tavrix.example.org/")
# The Qt 6 platform plugins are loaded at run time, not linked, so they are named here. The
# linked libraries (Qt 6, libjpeg62-turbo, libc, libstdc++) come from dpkg-shlibdeps with the
# versions the binaries need; without it they are named here too.
find_program(BRENIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(BRENIK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins (>= 6.4)")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), \
qt6-qpa-plugins (>= 6.4), libjpeg62-turbo (>= 1:2.0), \
libc6 (>= 2.34), libstdc++6 (>= 12)")
endif()
# CJK glyphs for the Chinese texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei | fonts-noto-cjk")

include(CPack)
