# The two prompt windows of the SSH tunnel, in the windows layer.
target_sources(linkor_widgets_objects PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/fSSHUsername.h ${CMAKE_CURRENT_LIST_DIR}/fSSHUsername.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fPlinkpw.h ${CMAKE_CURRENT_LIST_DIR}/fPlinkpw.cpp)
