# Shows that glui/core/core_no_gl.h, forced into the toolkit core's files, stops
# the build of a file that includes a GL, GLU, GLUT, GLX or X11 header: each
# header below compiles on its own, and fails with the forced header in
# front, naming a poisoned identifier.
#   cmake -DCXX=<compiler> -DFORCED=<core_no_gl.h> -DINCLUDES=<dir;...> -DWORK=<dir>
#         -P core_no_gl_check.cmake
set(headers GL/gl.h GL/glu.h GL/glut.h GL/freeglut.h GL/glx.h
            X11/Xlib.h X11/X.h X11/keysym.h X11/Xproto.h X11/Xlibint.h)
set(flags -fsyntax-only -x c++)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY "${WORK}")
set(failures "")
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(source "${WORK}/${name}.cpp")
  file(WRITE "${source}" "#include <${header}>\n")
  execute_process(COMMAND ${CXX} ${flags} "${source}" RESULT_VARIABLE plain ERROR_VARIABLE plain_err)
  if(NOT plain EQUAL 0)
    list(APPEND failures "${header} does not compile on its own here:\n${plain_err}")
    continue()
  endif()
  execute_process(COMMAND ${CXX} ${flags} -include "${FORCED}" "${source}"
                  RESULT_VARIABLE forced ERROR_VARIABLE forced_err)
  if(forced EQUAL 0 OR NOT forced_err MATCHES "poisoned")
    list(APPEND failures "${header} is not stopped by the forced header")
  else()
    message(STATUS "${header}: stopped")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
