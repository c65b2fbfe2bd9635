# Files of this part of the user interface, added to corvana_ui.

# Widget-free rules of the menu: section folders and their confinement.
add_library(corvana_menu STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/MenuFolders.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/MenuFolders.h
)
target_link_libraries(corvana_menu PUBLIC corvana_core)
target_link_libraries(corvana_ui PUBLIC corvana_menu)
