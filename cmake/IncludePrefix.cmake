# Project headers are included as "linkor/<folder>/<file>.h", the names they
# are installed under, so that a program's own folders can't shadow them. In
# the build tree linkor/ is the source tree itself.
include(GNUInstallDirs)
set(LINKOR_BUILD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${LINKOR_BUILD_INCLUDE_DIR})
file(CREATE_LINK ${PROJECT_SOURCE_DIR} ${LINKOR_BUILD_INCLUDE_DIR}/linkor SYMBOLIC)
# Every target of the project sees the names, also those that don't link the
# library.
include_directories(${LINKOR_BUILD_INCLUDE_DIR})
