# The Debian package: cmake --build build --target package makes
# kelpy-download_<version>_<arch>.deb in the build folder from what
# cmake --install puts under /usr. Its dependencies are found from the
# libraries the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KELPY_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KELPY-DownLoad developers")
set(CPACK_PACKAGE_CONTACT "KELPY-DownLoad developers <packages@kelpy-download.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped: a package carries no debug information, and the build keeps it.
set(CPACK_STRIP_FILES ON)
# Folders that the install makes are rwxr-xr-x whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kelpy-offload archive runs rclone as a child process; shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS rclone)
# Open folder hands the folder to the desktop's file manager through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# The control files as dpkg-deb makes them: 0644, scripts 0755.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line is the synopsis; each further line is the extended
# description, which CPack indents.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "link to an underwater vehicle and offload its camera's card
KELPY-DownLoad is the desktop companion of a small remotely operated
underwater vehicle. It links to the vehicle's control host and ground host,
shows the vehicle's versions and manages the memory card of its camera: list
the recordings, download the selected ones, delete them, delete all, format.
Every download is checked against what the camera sent, in a backup folder
too, with an ASC MHL manifest in each folder; a cut transfer resumes where it
stopped. English and Chinese.
.
kelpy-offload does the same from a terminal, and checks a folder against its
manifest.")

include(CPack)
