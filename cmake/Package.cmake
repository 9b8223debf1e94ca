# `cpack` in a build folder makes a .deb of what the install rules put in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dozurazi)
set(CPACK_PACKAGE_VENDOR "dozurazi developers")
set(CPACK_PACKAGE_CONTACT "dozurazi developers <dozurazi-dev@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal client of the VEXlar AI observability assistant")
set(CPACK_PACKAGE_DESCRIPTION
    "Ask the VEXlar AI assistant about metrics, logs, traces and infrastructure,
in a full-screen chat or with one-shot questions that suit scripts and pipes.
The assistant may ask to run local read-only commands (kubectl, aws, gcloud,
helm, terraform, git, bash): each is vetted against a fixed safety policy
and run under a time limit.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# A pre-release sorts before its release in Debian's order with "~".
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
if(DOZURAZI_PRERELEASE)
  string(APPEND CPACK_DEBIAN_PACKAGE_VERSION "~${DOZURAZI_PRERELEASE}")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds what the program links; libcurl and libsecret are
# opened at run time, so no tool can see them: libcurl is needed for every
# request, the keyring is optional (the login falls back to a private file).
# A keyring daemon is only suggested: on a server it would pull in a desktop.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
# CPack counts a symbolic link as the size of its target; the package is
# rebuilt with the size dpkg itself would give.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb/installed_size.cmake)
include(CPack)
