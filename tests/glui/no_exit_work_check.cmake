# Shows that no object of the toolkit registers anything to run at exit: none
# may refer to atexit, __cxa_atexit or __cxa_thread_atexit, through which
# compilers register the destructors of statics. Xlib can still call the
# toolkit's event hooks while exit() runs, so its state must outlive that.
#   cmake -DNM=<nm> -DLIBRARIES=<lib.a;...> -P no_exit_work_check.cmake
set(failures "")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -A -u "${library}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    list(APPEND failures "${NM} could not read ${library}: ${errors}")
    continue()
  endif()
  string(REGEX MATCHALL "[^\n]*atexit[^\n]*" found "${symbols}")
  if(found)
    list(JOIN found "\n  " lines)
    list(APPEND failures "${library} registers work at exit:\n  ${lines}")
  else()
    message(STATUS "${library}: nothing registered at exit")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
