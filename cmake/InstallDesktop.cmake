# What a Linux desktop finds of the programs: their manual pages, bash
# completion for linkor, and the sample's menu entry with its icon; each in
# the package of its programs.
include(GNUInstallDirs)

set(linkor_doc_dir ${PROJECT_SOURCE_DIR}/doc)
install(FILES ${linkor_doc_dir}/man/linkor.1
              ${linkor_doc_dir}/man/linkor-context.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${linkor_doc_dir}/completion/linkor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tools)
install(FILES ${linkor_doc_dir}/man/qvn-sample-server.1
              ${linkor_doc_dir}/man/qvn-sample-sts.1
              ${linkor_doc_dir}/man/QvnSample1.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT demo)
install(FILES ${linkor_doc_dir}/desktop/QvnSample1.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT demo)
install(FILES ${linkor_doc_dir}/desktop/linkor-sample.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT demo)
