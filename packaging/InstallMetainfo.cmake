# Writes the AppStream metainfo with its release: the version and build number that the
# commands print ("dravok-find 1.0.0 (build 7327)" gives 1.0.0.7327), dated today (or
# SOURCE_DATE_EPOCH, for a reproducible package).
execute_process(COMMAND "${DRAVOK_FIND}" --version
  OUTPUT_VARIABLE line OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT line MATCHES "^[^ ]+ ([0-9.]+) \\(build ([0-9]+)\\)$")
  message(FATAL_ERROR "dravok-find --version printed '${line}', not a version and build number")
endif()
set(DRAVOK_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
string(TIMESTAMP DRAVOK_RELEASE_DATE "%Y-%m-%d" UTC)
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DRAVOK_METAINFO}")
message(STATUS "Installing: ${target} (release ${DRAVOK_VERSION})")
configure_file("${DRAVOK_METAINFO_IN}" "${target}" @ONLY)
