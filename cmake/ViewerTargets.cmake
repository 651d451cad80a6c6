# How the project finds GLUT and how it sets warnings on its own targets.

# Chooses the one GLUT the viewer builds against, and with it the header its
# code includes. Sets
#   VIEWER_GLUT_TARGET  GLUT's imported target;
#   VIEWER_GLUT_HEADER  FREEGLUT (GL/freeglut.h), APPLE (GLUT/glut.h, Apple's
#                       framework, which runs on Cocoa) or CLASSIC (GL/glut.h);
#   VIEWER_GLUT_WHAT    a line for the configure output.
# freeglut's own CMake package comes first (its static library carries
# FREEGLUT_STATIC to its users), skipped if it names libraries that are not
# installed (Debian's lists libXxf86vm.so, which freeglut3-dev does not pull
# in). On macOS it is taken only when FreeGLUT_DIR points at it, so that a
# Homebrew freeglut does not replace Apple's GLUT unasked. Then CMake's
# FindGLUT, which finds Apple's framework on macOS and otherwise a GLUT that
# installs GL/glut.h (freeglut 3.0, for one, installs no CMake package).
macro(find_viewer_glut)
  set(VIEWER_GLUT_TARGET "")
  if(NOT APPLE OR FreeGLUT_DIR)
    find_package(FreeGLUT CONFIG QUIET)
  endif()
  foreach(candidate FreeGLUT::freeglut FreeGLUT::freeglut_static)
    if(NOT VIEWER_GLUT_TARGET AND TARGET ${candidate})
      get_target_property(glut_deps ${candidate} INTERFACE_LINK_LIBRARIES)
      set(glut_usable ON)
      foreach(dep IN LISTS glut_deps)
        if(IS_ABSOLUTE "${dep}" AND NOT EXISTS "${dep}")
          set(glut_usable OFF)
        endif()
      endforeach()
      if(glut_usable)
        set(VIEWER_GLUT_TARGET ${candidate})
        set(VIEWER_GLUT_HEADER FREEGLUT)
        set(VIEWER_GLUT_WHAT "freeglut ${FreeGLUT_VERSION} (${candidate} from ${FreeGLUT_DIR}), <GL/freeglut.h>")
      endif()
    endif()
  endforeach()
  if(NOT VIEWER_GLUT_TARGET)
    find_package(GLUT REQUIRED)
    set(VIEWER_GLUT_TARGET GLUT::GLUT)
    if(APPLE AND GLUT_glut_LIBRARY MATCHES "\\.framework")
      set(VIEWER_GLUT_HEADER APPLE)
      set(VIEWER_GLUT_WHAT "Apple's GLUT framework (${GLUT_glut_LIBRARY}), <GLUT/glut.h>")
    elseif(EXISTS "${GLUT_INCLUDE_DIR}/GL/freeglut.h")
      set(VIEWER_GLUT_HEADER FREEGLUT)
      set(VIEWER_GLUT_WHAT "freeglut (${GLUT_glut_LIBRARY}), <GL/freeglut.h>")
    else()
      set(VIEWER_GLUT_HEADER CLASSIC)
      set(VIEWER_GLUT_WHAT "a GLUT (${GLUT_glut_LIBRARY}), <GL/glut.h>")
    endif()
    # A static freeglut found this way needs FREEGLUT_STATIC in its users.
    if(WIN32 AND (GLUT_glut_LIBRARY MATCHES "_static\\.lib$"
                  OR (GLUT_glut_LIBRARY MATCHES "\\.a$" AND NOT GLUT_glut_LIBRARY MATCHES "\\.dll\\.a$")))
      set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC)
    endif()
  endif()
  message(STATUS "GLUT: ${VIEWER_GLUT_WHAT}")
endmacro()

# Adds the compiler's usual warnings to every target defined in `dir` and the
# directories below it: -Wall -Wextra for GCC and Clang, /W4 for MSVC; with
# VIEWER_WARNINGS_AS_ERRORS, also -Werror or /WX.
function(add_warning_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(gnu -Wall -Wextra)
  set(msvc /W4)
  if(VIEWER_WARNINGS_AS_ERRORS)
    list(APPEND gnu -Werror)
    list(APPEND msvc /WX)
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE
        "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:${gnu}>"
        "$<$<CXX_COMPILER_ID:MSVC>:${msvc}>")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    add_warning_flags(${subdir})
  endforeach()
endfunction()

# Looks for what the test harness (and with it tools/ and bench/) and the
# tests need beyond the viewer's own packages; X11 has been looked for
# already, at the top level. Sets `harness_var` to the list of what the
# harness lacks and `tests_var` to what the tests lack (the harness's needs
# included); both empty when everything is there.
function(viewer_find_test_packages harness_var tests_var)
  set(harness "")
  if(NOT X11_FOUND)
    list(APPEND harness "X11 (libX11)")
  else()
    foreach(part XTest:libXtst XRes:libXRes Xdamage:libXdamage)
      string(REPLACE ":" ";" part "${part}")
      list(GET part 0 component)
      list(GET part 1 library)
      if(NOT X11_${component}_FOUND)
        list(APPEND harness "X11's ${component} (${library})")
      endif()
    endforeach()
  endif()
  find_package(PNG QUIET)
  if(NOT PNG_FOUND)
    list(APPEND harness "libpng")
  endif()
  set(tests ${harness})
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND tests "GoogleTest")
  endif()
  if(NOT VIEWER_GLUT_HEADER STREQUAL "FREEGLUT")
    list(APPEND tests "freeglut (the tests call its extensions)")
  endif()
  set(${harness_var} "${harness}" PARENT_SCOPE)
  set(${tests_var} "${tests}" PARENT_SCOPE)
endfunction()

# Stops the configure if `target` links, directly or through other targets,
# a target whose name matches `pattern`.
function(viewer_check_links_nothing_of target pattern)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      if(link MATCHES "${pattern}")
        message(FATAL_ERROR "${target} must not depend on ${link} (through ${current})")
      endif()
      list(APPEND queue ${link})
    endforeach()
  endwhile()
endfunction()

# Registers a test with labels that say
# what it needs and where it runs; the project's scripts pick tests by label
# alone, so a new test joins the right runs through them:
#   unit     needs no display and starts no X server (the Clang build runs
#            these)
#   display  starts X servers of its own and drives real programs on them
#            (the busy-core rounds run these)
#   script   checks the project's own scripts; builds and draws nothing
#   matrix   run again against each freeglut version of the matrix
#            (the matrix passes of cmake/passes/)
#   smoke    run by the install check in a build made from a copied tree
# Each test needs one of unit, display and script.
#
#   viewer_add_test(NAME COMMAND... LABELS... [SHARDS n] [TIMEOUT s])
# Where the command's first word is a target, that target joins the ones
# that `tests-LABEL` builds for each of the test's labels (made by
# viewer_test_targets once every test is registered), so that a script can
# build what the tests of a label run and no more.
# SHARDS splits a long GoogleTest program into n tests NAME/0 ... NAME/n-1,
# each running its share of the cases (GoogleTest's own sharding), so that
# side by side they take no longer than the other tests.
#
# Display tests run with LP_NUM_THREADS=1: each viewer redraws without a
# pause and Mesa's llvmpipe would otherwise start a rasteriser thread per
# core in every viewer, so that the viewers of tests run side by side
# (ctest -j as many as there are cores) would starve one another. One thread a
# viewer keeps each test to about a core.
#
# In the sanitized build (VIEWER_SANITIZE) every test runs with the
# sanitizers' options in its own environment, so that a test run on its own
# (ctest -R NAME) checks as the test command's run does: leaks reported,
# those of the libraries listed in tests/lsan.supp let through, and any
# report or undefined behaviour ending the program.
function(viewer_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS;TIMEOUT" "COMMAND;LABELS")
  set(needs ${arg_LABELS})
  list(FILTER needs INCLUDE REGEX "^(unit|display|script)$")
  list(LENGTH needs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "test ${name} needs exactly one of the labels unit, display and script")
  endif()
  set(env "")
  if("display" IN_LIST arg_LABELS)
    list(APPEND env LP_NUM_THREADS=1)
  endif()
  if(VIEWER_SANITIZE)
    list(APPEND env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
                    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
                    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0)
  endif()
  list(GET arg_COMMAND 0 program)
  if(TARGET ${program})
    foreach(label IN LISTS arg_LABELS)
      set_property(GLOBAL APPEND PROPERTY viewer_test_labels ${label})
      set_property(GLOBAL APPEND PROPERTY viewer_tests_${label} ${program})
    endforeach()
  endif()
  set(shards 1)
  if(arg_SHARDS)
    set(shards ${arg_SHARDS})
  endif()
  foreach(shard RANGE 1 ${shards})
    math(EXPR index "${shard} - 1")
    set(test ${name})
    set(shard_env ${env})
    if(shards GREATER 1)
      set(test ${name}/${index})
      list(APPEND shard_env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    endif()
    add_test(NAME ${test} COMMAND ${arg_COMMAND})
    set_tests_properties(${test} PROPERTIES LABELS "${arg_LABELS}")
    if(shard_env)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${shard_env}")
    endif()
    if(arg_TIMEOUT)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
  endforeach()
endfunction()

# Gives the test program or library `user` the path of the program `target`
# as the macro NAME (PUBLIC or PRIVATE as `scope` says), where the test reads
# it through xharness::program_path: the environment variable NAME, where
# set, replaces it. viewer_test_targets lists every such program.
function(viewer_program_under_test user scope name target)
  target_compile_definitions(${user} ${scope} ${name}="$<TARGET_FILE:${target}>")
  add_dependencies(${user} ${target})
  set_property(GLOBAL APPEND PROPERTY viewer_programs_under_test "${name}=$<TARGET_FILE:${target}>")
  set_property(GLOBAL APPEND PROPERTY viewer_program_targets ${target})
endfunction()

# Once every test is registered: makes a target tests-LABEL for each label
# that viewer_add_test has seen, which builds the programs of the tests so
# labelled; and the target programs-under-test, which builds the programs
# that viewer_program_under_test named, and lists them in the build folder's
# programs-under-test.env, a line NAME=PATH each. The freeglut matrix runs
# one build's tests with another build's list in their environment.
function(viewer_test_targets)
  get_property(programs GLOBAL PROPERTY viewer_programs_under_test)
  # A program several tests drive is named once.
  list(REMOVE_DUPLICATES programs)
  list(JOIN programs "\n" lines)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/programs-under-test.env CONTENT "${lines}\n")
  get_property(targets GLOBAL PROPERTY viewer_program_targets)
  list(REMOVE_DUPLICATES targets)
  add_custom_target(programs-under-test)
  add_dependencies(programs-under-test ${targets})

  get_property(labels GLOBAL PROPERTY viewer_test_labels)
  list(REMOVE_DUPLICATES labels)
  foreach(label IN LISTS labels)
    get_property(programs GLOBAL PROPERTY viewer_tests_${label})
    list(REMOVE_DUPLICATES programs)
    add_custom_target(tests-${label})
    add_dependencies(tests-${label} ${programs})
  endforeach()
endfunction()
