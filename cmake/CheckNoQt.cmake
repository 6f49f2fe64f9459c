# ctest dravok-find.links-no-qt: the look-up command needs no Qt library (nor ICU) at run time.
# Reads the dynamic section of EXE with readelf; the C library must be among its needs, so a
# readelf that printed nothing cannot pass.
execute_process(COMMAND readelf -d ${EXE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${EXE}:\n${err}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${out}")
if(NOT needed MATCHES "libc\\.so")
  message(FATAL_ERROR "no NEEDED entries read from ${EXE}:\n${out}")
endif()
foreach(line IN LISTS needed)
  if(line MATCHES "libQt6|libicu")
    message(FATAL_ERROR "${EXE} needs a library it must not load: ${line}")
  endif()
endforeach()
