# cmake -DPROGRAM=... -DOUT=page.1.gz -P ManPage.cmake: runs PROGRAM --man
# and writes its page compressed, as manual pages are installed. Nothing is
# left behind when the program fails.
execute_process(COMMAND "${PROGRAM}" --man OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "${PROGRAM} --man failed: ${status}")
endif()
# -n: no name or time stamp inside, so the same page gives the same file.
execute_process(COMMAND gzip -9nf "${OUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${status}")
endif()
file(RENAME "${OUT}.tmp.gz" "${OUT}")
