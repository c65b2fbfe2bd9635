# Tests of this part of the user interface.

# The dispatcher dialog on a real SQLite database and the SMTP test server
# (tests/fixtures/smtp_server.py, started by the test on a loopback port).
corvana_add_test(tst_dlggestorpedidos
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_dlggestorpedidos.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.h
    LIBS corvana_ui Qt6::Network)
