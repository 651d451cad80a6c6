# A pass that cannot run here: says why, and is skipped (its test's
# SKIP_REGULAR_EXPRESSION), but fails under CI=true, where nothing may be
# left out. Notes the reason in LOGS/skipped/NAME.txt for the test
# command's verdict.
#   cmake -DNAME=PASS -DWHY=TEXT -DLOGS=FOLDER -P skip.cmake
cmake_minimum_required(VERSION 3.25)
if("$ENV{CI}" STREQUAL "true")
  message("pass ${NAME}: FAILED: CI=true, and it cannot run: ${WHY}")
  message(FATAL_ERROR "pass ${NAME} failed")
endif()
file(WRITE ${LOGS}/skipped/${NAME}.txt "${NAME}: ${WHY}\n")
message("pass ${NAME}: SKIPPED: ${WHY}")
