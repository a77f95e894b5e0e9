# The windows of the sign-on that this folder holds in the windows layer.
target_sources(linkor_widgets_objects PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SelDiv.h ${CMAKE_CURRENT_LIST_DIR}/SelDiv.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmSignonMessage.h ${CMAKE_CURRENT_LIST_DIR}/frmSignonMessage.cpp)
target_sources(linkor_widgets_objects PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Loginfrm.h ${CMAKE_CURRENT_LIST_DIR}/Loginfrm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SignonWindowLook.h ${CMAKE_CURRENT_LIST_DIR}/SignonWindowLook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SignonCodeField.h ${CMAKE_CURRENT_LIST_DIR}/SignonCodeField.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fVCEdit.h ${CMAKE_CURRENT_LIST_DIR}/fVCEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtSignonUserInterface.h
    ${CMAKE_CURRENT_LIST_DIR}/QtSignonUserInterface.cpp)
