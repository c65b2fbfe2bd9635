# Files of this part of the user interface, added to corvana_ui.

# The check list whose lines are small HTML texts.
add_library(corvana_checklist STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/HtmlCheckList.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/HtmlCheckList.h
)
target_link_libraries(corvana_checklist PUBLIC corvana_core Qt6::Widgets)

# Widget-free rules of the sending screen: markup stripping and order storing.
add_library(corvana_envio STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/EnvioOrders.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/EnvioOrders.h
)
target_link_libraries(corvana_envio PUBLIC corvana_data)

target_link_libraries(corvana_ui PUBLIC corvana_checklist corvana_envio)
