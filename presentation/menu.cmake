# The menu's PDF documents, written at build time by a tool of ours: the
# monograph and data sheet the mails attach, the main menu's documents and
# those of each menu section. Include after corvana_presentation is defined.
add_executable(corvana_make_documents ${CMAKE_CURRENT_LIST_DIR}/docs/make-documents.cpp)
target_link_libraries(corvana_make_documents PRIVATE corvana_options Qt6::Gui)

set(MENU_DOCUMENTS_STAMP ${CMAKE_CURRENT_BINARY_DIR}/menu-documents.stamp)
set(MENU_CATALOGUES
    ${CMAKE_CURRENT_LIST_DIR}/DAT/interfaz/opcion1/xml/referencias.xml
    ${CMAKE_CURRENT_LIST_DIR}/DAT/interfaz/opcion2/xml/referencias.xml
    ${CMAKE_CURRENT_LIST_DIR}/DAT/interfaz/opcion3/xml/referencias.xml)
add_custom_command(OUTPUT ${MENU_DOCUMENTS_STAMP}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        $<TARGET_FILE:corvana_make_documents> ${CMAKE_CURRENT_LIST_DIR}/DAT ${CORVANA_DIST_DIR}/DAT
    COMMAND ${CMAKE_COMMAND} -E touch ${MENU_DOCUMENTS_STAMP}
    DEPENDS corvana_make_documents ${MENU_CATALOGUES}
    COMMENT "Writing the menu's PDF documents"
    VERBATIM)
add_custom_target(corvana_menu_documents ALL DEPENDS ${MENU_DOCUMENTS_STAMP})
if(TARGET corvana_presentation)
    add_dependencies(corvana_presentation corvana_menu_documents)
endif()
