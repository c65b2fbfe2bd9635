# Files of this part of the user interface, added to corvana_ui.

# The choice lists of the registration screen (no widgets).
add_library(corvana_registro STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/RegistroChoices.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/RegistroChoices.h
)
target_link_libraries(corvana_registro PUBLIC corvana_core)

target_sources(corvana_ui PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/SignatureArea.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/SignatureArea.h
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/RegistroChoiceBox.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/RegistroChoiceBox.h
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/RegistroStyle.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/RegistroStyle.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/FrmCogerUsuario.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/FrmCogerUsuario.h
)
target_link_libraries(corvana_ui PUBLIC corvana_registro)
