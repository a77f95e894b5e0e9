# Support of the widget tests: a main that makes the application object on a
# headless display, and the driver of modal windows.
add_library(linkor_widget_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/WidgetTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModalScript.h ${CMAKE_CURRENT_LIST_DIR}/ModalScript.cpp)
target_include_directories(linkor_widget_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(linkor_widget_test_support
    PUBLIC linkor_widgets_private linkor_test_support Qt6::Test GTest::gtest GTest::gmock)
linkor_warnings(linkor_widget_test_support)

# linkor_widget_test(NAME sources... [LIBS libs...]): a GoogleTest executable of
# widget tests under CTest. Its main comes first so that it is the one linked.
function(linkor_widget_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE linkor_widget_test_support ${ARG_LIBS})
    linkor_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
