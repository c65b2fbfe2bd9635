# Tests of this area; included from tests/CMakeLists.txt.

# A PostgreSQL server for the tests that run against both database engines.
set(CORVANA_PG_STATE ${CMAKE_CURRENT_BINARY_DIR}/postgres-fixture)
add_test(NAME data_postgres_start
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/postgres-start.sh ${CORVANA_PG_STATE})
add_test(NAME data_postgres_stop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/postgres-stop.sh ${CORVANA_PG_STATE})
set_tests_properties(data_postgres_start PROPERTIES FIXTURES_SETUP corvana_postgres TIMEOUT 120)
set_tests_properties(data_postgres_stop PROPERTIES FIXTURES_CLEANUP corvana_postgres TIMEOUT 120)

# Registers a second run of a test against the PostgreSQL server.
function(corvana_add_postgres_run name)
    add_test(NAME ${name}_postgres COMMAND ${name})
    set_tests_properties(${name}_postgres PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANA_TEST_ENGINE=PostgreSQL;CORVANA_PG_STATE=${CORVANA_PG_STATE}"
        FIXTURES_REQUIRED corvana_postgres
        TIMEOUT 300)
endfunction()

corvana_add_test(tst_database SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_database.cpp
                 LIBS corvana_data)
corvana_add_postgres_run(tst_database)

corvana_add_test(tst_dmdatos SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_dmdatos.cpp
                 LIBS corvana_data)
corvana_add_postgres_run(tst_dmdatos)
corvana_add_test(tst_dmconfig SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_dmconfig.cpp
                 LIBS corvana_data)
corvana_add_test(tst_signature SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_signature.cpp
                 LIBS corvana_data)
corvana_add_test(tst_corvanaorder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data/tst_corvanaorder.cpp
                 LIBS corvana_data)

# Speed of the database module with a large table (built with
# -DCORVANA_BUILD_BENCHMARKS=ON; not run as a test).
if(CORVANA_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
    add_executable(bench_data ${CMAKE_CURRENT_SOURCE_DIR}/data/bench_data.cpp)
    target_link_libraries(bench_data PRIVATE corvana_options corvana_data benchmark::benchmark)
endif()
