# Removes the files that an install listed in its manifest, then the program's own
# data and documentation directories when they are left empty.
#   cmake -DKALDO_MANIFEST=<build>/install_manifest.txt -P Uninstall.cmake

if(NOT KALDO_MANIFEST)
  message(FATAL_ERROR "KALDO_MANIFEST is not set")
endif()
if(NOT EXISTS "${KALDO_MANIFEST}")
  message(FATAL_ERROR "No install manifest at ${KALDO_MANIFEST}: nothing was installed from this build")
endif()

file(STRINGS "${KALDO_MANIFEST}" installed)
set(dirs "")
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  while(dir MATCHES "/share/(doc/)?kaldo(/examples)?$")
    list(APPEND dirs "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()

# Deepest first, so a directory's emptied subdirectories go before it.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  if(IS_DIRECTORY "${dir}")
    file(GLOB left "${dir}/*" "${dir}/.*")
    if(NOT left)
      message(STATUS "Removing ${dir}")
      file(REMOVE_RECURSE "${dir}")
    endif()
  endif()
endforeach()
