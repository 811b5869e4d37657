# drivanta_add_subfolders([EXCEPT folder...] [LAST folder...]): adds every subfolder of the
# current folder that has a CMakeLists.txt (a glob: a new folder needs no edit to its
# parent), but the EXCEPT ones, which the caller adds elsewhere. The LAST folders come
# after all the others, in the order given: they read what the others registered.
function(drivanta_add_subfolders)
  cmake_parse_arguments(PARSE_ARGV 0 _subfolders "" "" "EXCEPT;LAST")
  file(GLOB _entries LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  set(_first)
  foreach(_entry ${_entries})
    get_filename_component(_name "${_entry}" NAME)
    if(IS_DIRECTORY "${_entry}" AND EXISTS "${_entry}/CMakeLists.txt"
       AND NOT _name IN_LIST _subfolders_EXCEPT AND NOT _name IN_LIST _subfolders_LAST)
      list(APPEND _first "${_name}")
    endif()
  endforeach()
  foreach(_name ${_first} ${_subfolders_LAST})
    add_subdirectory("${CMAKE_CURRENT_SOURCE_DIR}/${_name}")
  endforeach()
endfunction()

# drivanta_needs_qt(): the first line of a test or benchmark folder that uses Qt (the window,
# the screens, the Qt bindings), which a build without the screens (DRIVANTA_SCREENS off)
# leaves out. A macro, so that its return() ends the folder's own CMakeLists.txt.
macro(drivanta_needs_qt)
  if(NOT DRIVANTA_SCREENS)
    return()
  endif()
endmacro()
