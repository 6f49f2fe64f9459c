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
  # Qt Test defines the test's build and source folders (for QFINDTESTDATA, which no test of
  # ours uses): one folder for all, none for the sources, so that the tests compile alike and
  # share a precompiled header.
  set_target_properties(${NAME} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${NAME} PRIVATE -UQT_TESTCASE_SOURCEDIR)
  # The test printers come first in every test source: through the precompiled header, or
  # included on the command line when there is none (-include ahead of a precompiled header
  # would keep the compiler from using it).
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_compile_options(${NAME} PRIVATE -include ${PROJECT_SOURCE_DIR}/src/testsupport/QtPrinters.h)
  elseif(ARG_GUI)
    dravok_precompile_headers(${NAME} WIDGETS TESTS)
  else()
    dravok_precompile_headers(${NAME} TESTS)
  endif()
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

# dravok_precompile_headers(TARGET [WIDGETS] [TESTS])
# The Qt headers most of our sources include, precompiled: Qt Core's always, Qt Gui's and Qt
# Widgets' with WIDGETS; with TESTS also GoogleTest, GoogleMock and the test printers
# (testsupport/QtPrinters.h), which every test source gets first, and with both Qt Test's. The
# first target of a kind makes the precompiled header and the later ones of that kind reuse it
# (a header made once takes as long as compiling about three sources with it). The compiler
# takes it only where the target is compiled alike (the same Qt macros as far as the headers
# test them, position-independent code of one kind), which is why a test without widgets gets
# no Qt Test header here: it tests whether Qt Gui is linked. A source still includes what it
# uses (`make tidy` compiles each one without the precompiled header); configure with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to build without any.
function(dravok_precompile_headers TARGET)
  cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
  get_target_property(type ${TARGET} TYPE)
  set(kind "DRAVOK_PCH_${type}_${ARG_WIDGETS}_${ARG_TESTS}")
  get_property(host GLOBAL PROPERTY ${kind})
  if(host)
    target_precompile_headers(${TARGET} REUSE_FROM ${host})
    return()
  endif()
  set_property(GLOBAL PROPERTY ${kind} ${TARGET})
  set(headers
    <algorithm> <functional> <memory> <optional> <string> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
    <QHash> <QList> <QLocale> <QObject> <QPointer> <QProcess> <QRegularExpression>
    <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer> <QVariant>)
  if(ARG_WIDGETS)
    list(APPEND headers
      <QColor> <QFont> <QGuiApplication> <QIcon> <QImage> <QKeyEvent> <QMouseEvent> <QPainter>
      <QPixmap> <QScreen>
      <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView>
      <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMenu> <QMessageBox> <QPushButton>
      <QScrollArea> <QScrollBar> <QStatusBar> <QStyle> <QTableView> <QToolButton>
      <QVBoxLayout> <QWidget>)
  endif()
  if(ARG_TESTS)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    if(ARG_WIDGETS)
      list(APPEND headers <QSignalSpy> <QTest>)
    endif()
    list(APPEND headers ${PROJECT_SOURCE_DIR}/src/testsupport/QtPrinters.h)
  endif()
  target_precompile_headers(${TARGET} PRIVATE ${headers})
endfunction()
