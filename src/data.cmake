# Targets of this area; included from the parent CMakeLists.txt.

# Physician and request data: the database layer, the database module, the
# current request with its catalogue and the stored signature.
add_library(corvana_data STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/ConnectionString.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/ConnectionString.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/Database.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/Database.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/SqlDataSet.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/SqlDataSet.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/DataSetModel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/DataSetModel.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/DataSetSelectionLink.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/DataSetSelectionLink.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/RegistroKMX.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/Signature.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/Signature.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/CorvanaOrder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/CorvanaOrder.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DmDatos.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DmDatos.h
    # The only file that needs widgets: the default file-open dialog.
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DatabaseFileDialog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DatabaseFileDialog.h
)
target_link_libraries(corvana_data PUBLIC corvana_core Qt6::Sql Qt6::Gui PRIVATE Qt6::Widgets)
