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
