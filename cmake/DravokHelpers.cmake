# dravok_add_test(NAME SOURCES src... LIBS lib... [GUI])
# One GoogleTest executable per library's tests; the test main creates a QCoreApplication,
# or a QApplication when GUI is given. Every test runs with the offscreen platform.
function(dravok_add_test NAME)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${NAME} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${NAME} PRIVATE dravok_testmain_gui)
  else()
    target_link_libraries(${NAME} PRIVATE dravok_testmain_core)
  endif()
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} Qt6::Test GTest::gtest GTest::gmock)
  # Where the tests find the programs of the build (the tools and the executables).
  target_compile_definitions(${NAME} PRIVATE DRAVOK_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  target_compile_options(${NAME} PRIVATE -include ${PROJECT_SOURCE_DIR}/src/testsupport/QtPrinters.h)
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
endfunction()
