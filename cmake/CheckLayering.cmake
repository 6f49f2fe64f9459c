# ctest -R house.layering: a library reaches the headers of the libraries it links and no others.
# Compiles two one-line files with the search library's include directories: its own header must
# be found, a window header must not.
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags -std=c++20 -fPIC -fsyntax-only)
foreach(dir IN LISTS dirs)
  list(APPEND flags -I${dir})
endforeach()
file(WRITE ${WORK}/own.cpp "#include \"search/SearchRun.h\"\n")
file(WRITE ${WORK}/higher.cpp "#include \"app/MainWindow.h\"\n")
execute_process(COMMAND ${CXX} ${flags} ${WORK}/own.cpp RESULT_VARIABLE own ERROR_VARIABLE own_err)
if(NOT own EQUAL 0)
  message(FATAL_ERROR "the search library's own header did not compile:\n${own_err}")
endif()
execute_process(COMMAND ${CXX} ${flags} ${WORK}/higher.cpp RESULT_VARIABLE higher ERROR_VARIABLE higher_err)
if(higher EQUAL 0 OR NOT higher_err MATCHES "higher.cpp:1:[0-9]+: fatal error: app/MainWindow.h")
  message(FATAL_ERROR "a window header was reachable from the search library:\n${higher_err}")
endif()
