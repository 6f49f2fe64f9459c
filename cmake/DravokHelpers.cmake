# dravok_add_test(NAME SOURCES src... LIBS lib... [GUI])
# One GoogleTest executable per library's tests; the test main creates a QCoreApplication,
# or a QApplication when GUI is given. Every test runs with the offscreen platform.
function(dravok_add_test NAME)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${NAME} ${ARG_SOURCES})
  dravok_export_headers(${NAME} PRIVATE)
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

# dravok_export_headers(TARGET [PRIVATE])
# Every project include names its library folder from one source root ("catalog/Query.h",
# "mkcatalog/CatalogBuilder.h"). A target's own headers (those listed in its sources) are linked
# into build/include/<target>/<folder>/ and that folder becomes the target's include directory,
# PUBLIC so that only the libraries a target links reach it. A header of a library that is not
# linked, a higher one included from a lower one among them, is simply not found.
function(dravok_export_headers TARGET)
  cmake_parse_arguments(ARG "PRIVATE" "" "" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^(src|tools)/" "" folder "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${TARGET})
  file(REMOVE_RECURSE ${root})
  get_target_property(sources ${TARGET} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH name ${CMAKE_CURRENT_SOURCE_DIR} ${path})
      get_filename_component(dir ${root}/${folder}/${name} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${path} ${root}/${folder}/${name} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${TARGET} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${TARGET} INTERFACE ${root})
  elseif(ARG_PRIVATE)
    target_include_directories(${TARGET} PRIVATE ${root})
  else()
    target_include_directories(${TARGET} PUBLIC ${root})
  endif()
endfunction()
