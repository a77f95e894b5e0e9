# The visual half of util: the rich-text viewer, the error windows and the
# application object of the windows layer.
target_sources(linkor_widgets_objects PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZQRColor.h ${CMAKE_CURRENT_LIST_DIR}/ZQRColor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRFont.h ${CMAKE_CURRENT_LIST_DIR}/ZQRFont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModalSeam.h ${CMAKE_CURRENT_LIST_DIR}/ModalSeam.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinkorApplication.h ${CMAKE_CURRENT_LIST_DIR}/LinkorApplication.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WidgetWaitCursor.h ${CMAKE_CURRENT_LIST_DIR}/WidgetWaitCursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowMenu.h ${CMAKE_CURRENT_LIST_DIR}/WindowMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AccessibleText.h ${CMAKE_CURRENT_LIST_DIR}/AccessibleText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FocusFrame.h ${CMAKE_CURRENT_LIST_DIR}/FocusFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ForegroundHelper.h ${CMAKE_CURRENT_LIST_DIR}/ForegroundHelper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fRPCLErrMsg.h ${CMAKE_CURRENT_LIST_DIR}/fRPCLErrMsg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRLinkDetect.h ${CMAKE_CURRENT_LIST_DIR}/ZQRLinkDetect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRRtf.h ${CMAKE_CURRENT_LIST_DIR}/ZQRRtfReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRRtfWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRConversion.h ${CMAKE_CURRENT_LIST_DIR}/ZQRConversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRRichAttributes.h ${CMAKE_CURRENT_LIST_DIR}/ZQRRichAttributes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRRichStrings.h ${CMAKE_CURRENT_LIST_DIR}/ZQRRichStrings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZQRRich20.h ${CMAKE_CURRENT_LIST_DIR}/ZQRRich20.cpp)
