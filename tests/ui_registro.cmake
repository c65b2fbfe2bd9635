# Tests of this part of the user interface.
corvana_add_test(tst_formregistrochoices
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formregistrochoices.cpp LIBS corvana_registro)
corvana_add_test(tst_formregistro
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formregistro.cpp LIBS corvana_ui)
corvana_add_test(tst_frmcogerusuario
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_frmcogerusuario.cpp LIBS corvana_ui)
