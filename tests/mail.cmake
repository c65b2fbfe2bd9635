# Tests of this area; included from tests/CMakeLists.txt.

# The SMTP tests talk to a real server: tests/fixtures/smtp_server.py on
# aiosmtpd, started by each test on a free loopback port.
corvana_add_test(tst_smtpclient
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_smtpclient.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.h
    LIBS corvana_mail Qt6::Network)

corvana_add_test(tst_requestmails
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_requestmails.cpp
    LIBS corvana_mail)

corvana_add_test(tst_requestdispatcher
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_requestdispatcher.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/smtp_fixture.h
    LIBS corvana_mail Qt6::Network)
