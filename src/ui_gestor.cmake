# Files of this part of the user interface, added to corvana_ui.

# The dispatcher's widget-free view of the database module.
add_library(corvana_gestor_source STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DataSetDispatchSource.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DataSetDispatchSource.h
)
target_link_libraries(corvana_gestor_source PUBLIC corvana_data corvana_mail)

# The pending request dispatcher dialog.
target_sources(corvana_ui PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DlgGestorPedidos.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DlgGestorPedidos.h
)
target_link_libraries(corvana_ui PUBLIC corvana_gestor_source)
