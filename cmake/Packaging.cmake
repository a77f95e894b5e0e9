# Debian packages made by CPack from the install rules, one per component;
# `cpack -G DEB` in the build tree. dpkg-shlibdeps finds what each needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME linkor)
set(CPACK_PACKAGE_VENDOR "Linkor")
set(CPACK_PACKAGE_CONTACT "Linkor developers <linkor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Calls named remote procedures on a server, with its whole sign-on")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The demo's own programs link the library statically; the others find the
# shared libraries of the libraries package, which shlibdeps must see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_COMPONENTS_ALL libraries development tools demo)

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME liblinkor${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBRARIES_DESCRIPTION
    "the component TRPCLinkor, its sign-on and token request, and its windows")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblinkor-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "liblinkor${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}), qt6-base-dev, libssl-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "headers, CMake package and pkg-config files for programs that embed Linkor")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME linkor-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "the linkor command-line client and the desktop's context manager linkor-context")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME linkor-demo)
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_COMPONENT_DEMO_DESCRIPTION
    "the sample application QvnSample1, the demo server, the demo token service and seeds")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS libraries)
set(CPACK_COMPONENT_TOOLS_DEPENDS libraries)
set(CPACK_COMPONENT_DEMO_DEPENDS libraries)
include(CPack)
