# Checks that the scanner's layers include only downwards: a file of one folder may include
# the headers of its own folder and of the folders below it, never of one above. Run as
#   cmake -DROOT=<source root> [-DSTAMP=<file written when the check passes>] -P ScannerLayers.cmake
# and fails, naming every upward include, when there is one.

# Bottom to top; the programs' mains in scanner/ itself sit on top of every layer.
set(layers core symbols lexer parser listing control)

if(NOT ROOT)
  message(FATAL_ERROR "ScannerLayers.cmake needs -DROOT=<source root>")
endif()

set(failures "")
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB files RELATIVE ${ROOT}/scanner ${ROOT}/scanner/${layer}/*.h ${ROOT}/scanner/${layer}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${ROOT}/scanner/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]scanner/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]scanner/([^\">]*)[\">].*$" "\\1" header "${line}")
      string(REGEX REPLACE "/.*$" "" folder "${header}")
      list(FIND layers ${folder} target)
      if(target EQUAL -1)
        if(NOT header MATCHES "/")
          list(APPEND failures "${file} includes scanner/${header}, which belongs to no layer")
        endif()
        continue()
      endif()
      if(target GREATER rank)
        list(APPEND failures "${file} (layer ${layer}) includes scanner/${header} of the layer above, ${folder}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Scanner layers, bottom to top ${layers}; upward includes:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
