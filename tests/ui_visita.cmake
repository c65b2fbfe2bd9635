# The whole visit, end to end: one program instance on a copy of the laid-out
# sample presentation, a real SQLite file and the SMTP test server
# (tests/fixtures/smtp_server.py). It plays real movies: needs a display.
corvana_add_test(tst_visita
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/visita/tst_visita.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.h
    LIBS corvana_ui Qt6::Network Qt6::Sql
    ENV "QT_QPA_PLATFORM=xcb")
target_include_directories(tst_visita PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tst_visita PRIVATE CORVANA_DIST_DIR="${CORVANA_DIST_DIR}")
# The copy is made from the laid-out program folder.
add_dependencies(tst_visita corvana)
