# Checks that a program cross-built for Windows needs only Windows' own DLLs.
#   cmake -DEXE=PROGRAM -P windows-dlls.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND x86_64-w64-mingw32-objdump -p ${EXE} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
list(TRANSFORM dlls REPLACE "DLL Name: " "")
list(REMOVE_DUPLICATES dlls)
message("windows-dlls: ${EXE} imports ${dlls}")
foreach(dll IN LISTS dlls)
  string(TOLOWER "${dll}" name)
  if(NOT name MATCHES "^(kernel32|user32|gdi32|opengl32|glu32|winmm|msvcrt|advapi32|shell32)\\.dll$|^api-ms-win-crt-")
    message(FATAL_ERROR "windows-dlls: ${EXE} needs ${dll}, which Windows does not have")
  endif()
endforeach()
