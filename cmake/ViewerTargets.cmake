# How the project finds GLUT and how it sets warnings on its own targets.

# Sets VIEWER_GLUT_TARGET to GLUT's imported target, and VIEWER_APPLE_GLUT to
# whether it is Apple's GLUT framework (which runs on Cocoa, not X11).
# freeglut's own CMake package comes first (its static library carries
# FREEGLUT_STATIC to its users), skipped if it names libraries that are not
# installed (Debian's lists libXxf86vm.so, which freeglut3-dev does not pull
# in); then CMake's FindGLUT, which also finds Apple's framework and freeglut
# builds that install GL/glut.h.
macro(find_viewer_glut)
  set(VIEWER_GLUT_TARGET "")
  set(VIEWER_APPLE_GLUT OFF)
  find_package(FreeGLUT CONFIG QUIET)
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
      endif()
    endif()
  endforeach()
  if(NOT VIEWER_GLUT_TARGET)
    find_package(GLUT REQUIRED)
    set(VIEWER_GLUT_TARGET GLUT::GLUT)
    if(APPLE AND GLUT_glut_LIBRARY MATCHES "\\.framework")
      set(VIEWER_APPLE_GLUT ON)
    endif()
    # A static freeglut found this way needs FREEGLUT_STATIC in its users.
    if(WIN32 AND (GLUT_glut_LIBRARY MATCHES "_static\\.lib$"
                  OR (GLUT_glut_LIBRARY MATCHES "\\.a$" AND NOT GLUT_glut_LIBRARY MATCHES "\\.dll\\.a$")))
      set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC)
    endif()
  endif()
  message(STATUS "GLUT: ${VIEWER_GLUT_TARGET}")
endmacro()

# Adds the compiler's usual warnings to every target defined in `dir` and the
# directories below it: -Wall -Wextra for GCC and Clang, /W4 for MSVC.
function(add_warning_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE
        "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wall;-Wextra>"
        $<$<CXX_COMPILER_ID:MSVC>:/W4>)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    add_warning_flags(${subdir})
  endforeach()
endfunction()
