# What `cmake --install` puts in place: the two libraries with their headers
# under include/linkor/, the programs, the demo server's seeds, a CMake package
# (find_package(Linkor): Linkor::linkor, Linkor::widgets) and pkg-config files
# (linkor, linkor-widgets).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(linkor_widgets PROPERTIES EXPORT_NAME widgets)
install(TARGETS linkor linkor_widgets EXPORT LinkorTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every header of the library folders is public; the context manager program's
# own stay out.
foreach(folder base client context settings signon token util wire)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${folder})
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
                DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/linkor/${folder}
                FILES_MATCHING PATTERN "*.h"
                PATTERN manager EXCLUDE)
    endif()
endforeach()

foreach(program linkor_cli QvnSample1 qvn-sample-server linkor-context)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/server/seeds/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/linkor/seeds)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Linkor)
install(EXPORT LinkorTargets NAMESPACE Linkor:: DESTINATION ${package_dir}
        FILE LinkorTargets.cmake)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LinkorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/LinkorConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/LinkorConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/LinkorConfig.cmake
              ${PROJECT_BINARY_DIR}/package/LinkorConfigVersion.cmake
        DESTINATION ${package_dir})

# The pkg-config files find the prefix from where they lie, so an installed
# tree can be moved.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH LINKOR_PC_PREFIX_FROM_PCFILEDIR /${pkgconfig_dir} /)
# Qt's headers want position-independent code.
set(LINKOR_PC_CFLAGS "-I\${includedir} -fPIC")
foreach(pc linkor linkor-widgets)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/package/${pc}.pc
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/package/${pc}.pc DESTINATION ${pkgconfig_dir})
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/InstallDesktop.cmake)
