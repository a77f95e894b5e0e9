# The libraries made from the layers' objects.
#
# linkor and linkor_widgets are what is installed: liblinkor.so.N and
# liblinkor-widgets.so.N (or static archives with LINKOR_SHARED off), which
# export only the public API.
#
# linkor_private and linkor_widgets_private are for the project's own tests,
# benchmarks, fuzzers, demo servers and context manager, which reach past the
# public API: the same objects as static archives, linked whole, so that the
# parts that install themselves when the library is loaded (the sign-on into
# the component) come along.
add_library(linkor ${linkor_library_type} $<TARGET_OBJECTS:linkor_objects>)
add_library(Linkor::linkor ALIAS linkor)
target_link_libraries(linkor PUBLIC linkor_usage PRIVATE OpenSSL::SSL)
add_library(linkor_widgets ${linkor_library_type} $<TARGET_OBJECTS:linkor_widgets_objects>)
add_library(Linkor::widgets ALIAS linkor_widgets)
target_link_libraries(linkor_widgets PUBLIC linkor linkor_widgets_usage)
set_target_properties(linkor PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(linkor_widgets PROPERTIES
    OUTPUT_NAME linkor-widgets VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
if(NOT LINKOR_SHARED)
    target_compile_definitions(linkor INTERFACE LINKOR_STATIC)
    target_compile_definitions(linkor_widgets INTERFACE LINKOR_STATIC)
    # The sign-on and the token source install themselves when the library is
    # loaded; a program linking the archive calls nothing in their files, so
    # the linker is told to keep them.
    target_link_options(linkor INTERFACE ${LINKOR_SELF_INSTALLERS})
endif()

add_library(linkor_internal STATIC $<TARGET_OBJECTS:linkor_objects>)
target_link_libraries(linkor_internal PUBLIC linkor_usage OpenSSL::SSL)
target_compile_definitions(linkor_internal INTERFACE LINKOR_STATIC)
if(WIN32)
    # Winsock and the registry.
    target_link_libraries(linkor PRIVATE ws2_32 advapi32)
    target_link_libraries(linkor_internal PUBLIC ws2_32 advapi32)
endif()
add_library(linkor_private INTERFACE)
target_link_libraries(linkor_private INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,linkor_internal>")

add_library(linkor_widgets_internal STATIC $<TARGET_OBJECTS:linkor_widgets_objects>)
target_link_libraries(linkor_widgets_internal PUBLIC linkor_private linkor_widgets_usage)
add_library(linkor_widgets_private INTERFACE)
target_link_libraries(linkor_widgets_private INTERFACE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,linkor_widgets_internal>")

# A shared library names every symbol it needs at its own link, not at the
# program's.
if(LINKOR_SHARED AND NOT WIN32 AND NOT LINKOR_SANITIZE AND NOT LINKOR_FUZZ)
    target_link_options(linkor PRIVATE -Wl,--no-undefined)
    target_link_options(linkor_widgets PRIVATE -Wl,--no-undefined)
endif()
