# What `cmake --install` puts in place: the two libraries with their headers
# under include/linkor/, the programs, the demo server's seeds, a CMake package
# (find_package(Linkor): Linkor::linkor, Linkor::widgets) and pkg-config files
# (linkor, linkor-widgets).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(linkor_widgets PROPERTIES EXPORT_NAME widgets)
# Every file belongs to one of the packages: libraries (the shared libraries),
# development (headers, the link name, the CMake package and pkg-config
# files), tools (linkor, linkor-context) and demo (the sample, the demo
# servers and their seeds).
install(TARGETS linkor linkor_widgets linkor_usage linkor_widgets_usage EXPORT LinkorTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries
                NAMELINK_COMPONENT development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libraries)

# The public headers: what a program that embeds the component uses. The
# transport, the wire and the windows' insides stay private.
set(LINKOR_PUBLIC_HEADERS
    base/Export.h base/Exception.h base/Params.h base/MFunStr.h base/WaitCursor.h
    wire/ELinkorError.h wire/ErrorTable.h wire/TlsSettings.h wire/ServerProcedures.h
    client/Trpcl.h client/TRPCLinkorReply.h client/LoginRecords.h client/KeepAliveSchedule.h client/ComponentSignon.h
    client/ApplicationErrorHandler.h client/ChildProgram.h client/SharedContext.h
    context/TContextorControl.h context/ContextItems.h
    signon/SignonUserInterface.h signon/SignonWindowLogic.h signon/VCEdit.h
    signon/DivisionSelection.h signon/SignonNotification.h signon/FederatedTokenSource.h
    signon/RpcSLogin.h
    token/HttpsTokenSource.h token/LinkorRuntime.h)
set(LINKOR_WIDGETS_PUBLIC_HEADERS
    util/LinkorApplication.h util/ModalSeam.h util/ZQRFont.h util/ZQRColor.h
    settings/SgnonCnf.h
    signon/QtSignonUserInterface.h)
foreach(header ${LINKOR_PUBLIC_HEADERS} ${LINKOR_WIDGETS_PUBLIC_HEADERS})
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/linkor/${folder} COMPONENT development)
endforeach()

# The programs find the shared libraries beside them, from the install prefix.
file(RELATIVE_PATH linkor_lib_from_bin /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
foreach(program linkor_cli QvnSample1)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES
            INSTALL_RPATH "$ORIGIN/${linkor_lib_from_bin}")
    endif()
endforeach()

foreach(program linkor_cli linkor-context)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    endif()
endforeach()
foreach(program QvnSample1 qvn-sample-server qvn-sample-sts)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demo)
    endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/server/seeds/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/linkor/seeds COMPONENT demo)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Linkor)
install(EXPORT LinkorTargets NAMESPACE Linkor:: DESTINATION ${package_dir}
        FILE LinkorTargets.cmake COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LinkorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/LinkorConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/LinkorConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/LinkorConfig.cmake
              ${PROJECT_BINARY_DIR}/package/LinkorConfigVersion.cmake
        DESTINATION ${package_dir} COMPONENT development)

# The pkg-config files find the prefix from where they lie, so an installed
# tree can be moved.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH LINKOR_PC_PREFIX_FROM_PCFILEDIR /${pkgconfig_dir} /)
# Qt's headers want position-independent code.
set(LINKOR_PC_CFLAGS "-I\${includedir} -fPIC")
foreach(pc linkor linkor-widgets)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/package/${pc}.pc
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/package/${pc}.pc DESTINATION ${pkgconfig_dir}
            COMPONENT development)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/InstallDesktop.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
