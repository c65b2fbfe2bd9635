# Files of this part of the user interface, added to corvana_ui.
target_sources(corvana_ui PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/EntradaVideoPanel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/EntradaVideoPanel.h)
