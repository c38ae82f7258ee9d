# cmake -DSOURCE=file -DTARGET=file.gz -P gzip.cmake: compresses one file.
# gzip -n leaves the time out, so the same page gives the same bytes; where
# there is no gzip, CMake's own archiver does it (with the time in).
find_program(GZIP gzip)
if(GZIP)
  execute_process(COMMAND "${GZIP}" -9 -n -c "${SOURCE}" OUTPUT_FILE "${TARGET}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${SOURCE}")
  endif()
else()
  file(ARCHIVE_CREATE OUTPUT "${TARGET}" PATHS "${SOURCE}" FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
endif()
