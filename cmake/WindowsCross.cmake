# scene-viewer.exe cross-built for 64-bit Windows with MinGW-w64, the
# ordinary MinGW way, as the Windows check (cmake/passes/) and the release
# (cmake/windows-release/) both build it: freeglut 3.8.0 as a static library
# with its own MinGW toolchain file, and Debian's GLM headers, staged under a
# prefix of their own so that the cross builds see GLM and nothing else of
# /usr; no tests; linked statically, so that it needs only Windows' own DLLs.
#   windows_cross(OUT ARCHIVE SHA256)
# stages GLM in OUT/glm (windows_glm_dir: its CMake package's folder), adds
# the target freeglut-mingw (an ExternalProject, excluded from all, that
# unpacks ARCHIVE, checked by its SHA256, and builds and installs freeglut
# in OUT/freeglut), and sets windows_viewer_args to the viewer's configure
# arguments against them (the build type and flags are the caller's).
include(ExternalProject)
set(windows_cross_dir ${CMAKE_CURRENT_LIST_DIR})
function(windows_cross out archive sha)
  set(glm ${out}/glm)
  if(EXISTS /usr/include/glm AND EXISTS /usr/share/cmake/glm AND NOT EXISTS ${glm}/share/cmake/glm/glmConfig.cmake)
    file(MAKE_DIRECTORY ${glm}/include ${glm}/share/cmake)
    file(CREATE_LINK /usr/include/glm ${glm}/include/glm SYMBOLIC)
    file(COPY /usr/share/cmake/glm DESTINATION ${glm}/share/cmake)
  endif()
  ExternalProject_Add(freeglut-mingw
    URL ${archive} URL_HASH SHA256=${sha} DOWNLOAD_EXTRACT_TIMESTAMP ON
    PREFIX ${out}/freeglut INSTALL_DIR ${out}/freeglut/install
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=<SOURCE_DIR>/mingw_cross_toolchain.cmake -DGNU_HOST=x86_64-w64-mingw32
               -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_INSTALL_LIBDIR=lib
               -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON
    EXCLUDE_FROM_ALL ON)
  set(windows_glm_dir ${glm}/share/cmake/glm PARENT_SCOPE)
  set(windows_viewer_args
      -DCMAKE_TOOLCHAIN_FILE=${windows_cross_dir}/mingw-w64-x86_64.cmake
      -DFreeGLUT_DIR=${out}/freeglut/install/lib/cmake/FreeGLUT -Dglm_DIR=${glm}/share/cmake/glm
      -DBUILD_TESTING=OFF "-DCMAKE_EXE_LINKER_FLAGS=-static -static-libgcc -static-libstdc++"
      PARENT_SCOPE)
endfunction()
