# Runs one pass of the test command: the steps that the passes project wrote
# for it (STEPS, a file that sets `steps`, `step_1` ... and maybe `junit`,
# `env_file`), each after the other, stopping at the first that fails.
#   cmake -DNAME=PASS -DSTEPS=FILE -DLOGS=FOLDER -P pass.cmake
# Each step's whole output goes to LOGS/PASS.log. Where $PASSES_PROGRESS
# names a file (the test command gives its console), the lines that show
# how far the pass has got (CTest's line per test, a build's line per tenth)
# go there as they come, each headed with the pass's name; without it the
# whole output goes to standard output. A pass that fails prints its whole
# log (where it went to PASSES_PROGRESS), which CTest shows at its end
# (--output-on-failure).
# A step that ran CTest (`junit` names its report) and left tests not run
# fails the pass under CI=true; otherwise each test not run, and why, is
# written to LOGS/skipped/PASS.txt for the test command's verdict.
# Build and test steps take a job per core the pass may use ($CMAKE_BUILD_
# PARALLEL_LEVEL and $CTEST_PARALLEL_LEVEL, from nproc, which honours
# taskset).
cmake_minimum_required(VERSION 3.25)
include(${STEPS})
set(log ${LOGS}/${NAME}.log)
file(MAKE_DIRECTORY ${LOGS})
file(WRITE ${log} "")
file(REMOVE ${LOGS}/skipped/${NAME}.txt)
execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ENV{CMAKE_BUILD_PARALLEL_LEVEL} ${cores})
set(ENV{CTEST_PARALLEL_LEVEL} ${cores})
if(DEFINED env_file)
  file(STRINGS ${env_file} lines)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${line}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
endif()

# A step's standard error joins its output, in order.
set(merged sh -c "exec \"\$@\" 2>&1" step)
set(progress_lines "^ *[0-9]+/[0-9]+ Test +#|^\\[ *[0-9]*0%\\] Built target|^[a-z-]+: |: error:|\\*\\*\\* |FAILED")
foreach(i RANGE 1 ${steps})
  list(JOIN step_${i} " " shown)
  file(APPEND ${log} "pass ${NAME}: ${shown}\n")
  if(NOT "$ENV{PASSES_PROGRESS}" STREQUAL "")
    execute_process(COMMAND ${merged} ${step_${i}}
                    COMMAND tee -a ${log}
                    COMMAND grep --line-buffered -E "${progress_lines}"
                    COMMAND sed -u "s|^|${NAME}: |"
                    OUTPUT_FILE $ENV{PASSES_PROGRESS}
                    RESULTS_VARIABLE results)
  else()
    execute_process(COMMAND ${merged} ${step_${i}} COMMAND tee -a ${log} RESULTS_VARIABLE results)
  endif()
  list(GET results 0 status)
  if(NOT status EQUAL 0)
    if(NOT "$ENV{PASSES_PROGRESS}" STREQUAL "")
      file(READ ${log} text)
      message("${text}")
    endif()
    message("pass ${NAME}: FAILED (${status}) at: ${shown}\n(its log: ${log})")
    message(FATAL_ERROR "pass ${NAME} failed")
  endif()
endforeach()

if(DEFINED junit AND EXISTS ${junit})
  file(READ ${junit} report)
  string(REGEX MATCHALL "<testcase name=\"[^\"]*\"[^>]*status=\"notrun\">[^<]*<skipped[^>]*>[^<]*(<system-out>[^<]*)?"
         cases "${report}")
  set(skipped "")
  foreach(case IN LISTS cases)
    string(REGEX MATCH "<testcase name=\"([^\"]*)\"" _ "${case}")
    set(test ${CMAKE_MATCH_1})
    set(why "it said nothing")
    if(case MATCHES "<system-out>(.*[^\n])\n*$")
      string(REGEX REPLACE ".*\n" "" why "${CMAKE_MATCH_1}")
    endif()
    string(APPEND skipped "${test} (in ${NAME}): ${why}\n")
  endforeach()
  if(skipped)
    if("$ENV{CI}" STREQUAL "true")
      message("pass ${NAME}: FAILED: CI=true, and these tests did not run:\n${skipped}")
      message(FATAL_ERROR "pass ${NAME} failed")
    endif()
    file(WRITE ${LOGS}/skipped/${NAME}.txt "${skipped}")
  endif()
endif()
