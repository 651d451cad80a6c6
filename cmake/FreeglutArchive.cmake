# freeglut's release archives, each checked against scripts/freeglut.sha256
# (a line `SHA256  freeglut-VERSION.tar.gz` each) by the ExternalProject that
# unpacks it (URL_HASH). Included by the test command's passes
# (cmake/passes/) and the release's Windows build (cmake/windows-release/),
# with `root` set to the project's root. Sets `archives` to the folder that
# holds them: FREEGLUT_ARCHIVES (the cache entry, else the environment's,
# else ../shared/deps), relative to the project's root or absolute.
#   freeglut_archive(VERSION SHA_VAR PATH_VAR)
# sets SHA_VAR to the archive's sha256 and PATH_VAR to its path, or, where
# it is missing, to nothing, with a line said at the configure, once.
set(archives_default ../shared/deps)
if(DEFINED ENV{FREEGLUT_ARCHIVES})
  set(archives_default $ENV{FREEGLUT_ARCHIVES})
endif()
set(FREEGLUT_ARCHIVES ${archives_default} CACHE PATH "The folder of freeglut's release archives, relative to the project's root or absolute")
get_filename_component(archives ${FREEGLUT_ARCHIVES} ABSOLUTE BASE_DIR ${root})
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/freeglut.sha256 freeglut_sums REGEX "^[0-9a-f]+  ")
set(freeglut_missing_said "")
function(freeglut_archive version sha_var path_var)
  set(sha "")
  foreach(line IN LISTS freeglut_sums)
    if(line MATCHES "^([0-9a-f]+)  \\*?freeglut-${version}\\.tar\\.gz$")
      set(sha ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT sha)
    message(FATAL_ERROR "scripts/freeglut.sha256 has no sha256 for freeglut-${version}.tar.gz")
  endif()
  set(path ${archives}/freeglut-${version}.tar.gz)
  if(NOT EXISTS ${path})
    set(path "")
    if(NOT version IN_LIST freeglut_missing_said)
      message(STATUS "freeglut-${version}.tar.gz is not in ${archives}: what needs it will be skipped (failed under CI=true);"
                     " it is freeglut ${version}'s release tarball, from https://github.com/freeglut/freeglut/releases;"
                     " put it there, or name its folder with FREEGLUT_ARCHIVES=FOLDER")
      set(freeglut_missing_said ${freeglut_missing_said} ${version} PARENT_SCOPE)
    endif()
  endif()
  set(${sha_var} ${sha} PARENT_SCOPE)
  set(${path_var} ${path} PARENT_SCOPE)
endfunction()
