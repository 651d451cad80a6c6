# Configures a build folder where need be and builds it.
#   cmake -DDIR=FOLDER -DSOURCE=TREE -DCONFIG=FILE [-DTARGETS=T1,T2] -P build.cmake
#   cmake -DDIR=FOLDER -DSOURCE=TREE -DARGS=A1,A2 -DKEEP=ON [-DTARGETS=...] -P build.cmake
# CONFIG sets `args`, the configure's arguments (or ARGS names them). The
# configure runs where the folder has none yet (KEEP: a folder configured
# already is built as it is, whoever configured it), or was last configured
# with other arguments (the build
# reconfigures by itself when a CMakeLists.txt changes); it prints the lines
# that say what the build took (GLUT, tests left out, warnings and errors),
# not CMake's routine checks, and keeps its whole output in
# FOLDER/configure.log. The arguments of the last configure that ended well
# are in FOLDER/passes-configure-args.txt, so one cut short is redone.
# A build cut short by SIGKILL (make deletes what it was making on SIGTERM,
# SIGINT and SIGHUP, not on SIGKILL) can leave an object or program written
# in part, and newer than its sources, so that make takes it as made: while
# a build runs, FOLDER/passes-building is there, and a build that finds it
# first removes every object, library and program written since.
cmake_minimum_required(VERSION 3.25)
if(DEFINED CONFIG)
  include(${CONFIG})
else()
  string(REPLACE "," ";" args "${ARGS}")
endif()
set(marker ${DIR}/passes-building)
if(EXISTS ${marker})
  message("build: the last build of ${DIR} was cut short: removing what it wrote, which may be written in part")
  execute_process(COMMAND find ${DIR} -type f -newer ${marker}
                          ( -name *.o -o -name *.obj -o -name *.a -o -name *.so* -o -name *.exe
                            -o ( -perm -u+x ! -name *.sh ) ) -print -delete)
endif()
set(asked ${DIR}/passes-configure-args.txt)
list(JOIN args "\n" want)
set(configured NO)
if(KEEP AND EXISTS ${DIR}/CMakeCache.txt AND EXISTS ${DIR}/Makefile)
  set(configured YES)
elseif(EXISTS ${DIR}/CMakeCache.txt AND EXISTS ${asked})
  file(READ ${asked} had)
  if(had STREQUAL want)
    set(configured YES)
  endif()
endif()
if(configured)
  message("build: ${DIR} is configured as asked already")
else()
  file(REMOVE ${asked})
  file(MAKE_DIRECTORY ${DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${DIR} ${args}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  file(WRITE ${DIR}/configure.log "${out}")
  if(NOT status EQUAL 0)
    message("${out}")
    message(FATAL_ERROR "build: the configure of ${DIR} failed")
  endif()
  file(WRITE ${asked} "${want}")
  string(REGEX REPLACE "(^|\n)-- (The [A-Z]+ compiler identification|Detecting |Check for working|Looking for |Performing Test |Found |Configuring done|Generating done|Build files have been written)[^\n]*" "" said "${out}")
  string(STRIP "${said}" said)
  message("build: configured ${DIR}:\n${said}")
endif()

file(TOUCH ${marker})
set(targets "")
if(TARGETS)
  string(REPLACE "," ";" TARGETS "${TARGETS}")
  set(targets --target ${TARGETS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR} ${targets} RESULT_VARIABLE status)
file(REMOVE ${marker})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "build: the build of ${DIR} failed")
endif()
