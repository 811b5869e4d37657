# drivanta_add_subfolders([EXCEPT folder...] [LAST folder...] [SKIP_QT_WITHOUT_SCREENS]):
# adds every subfolder of the current folder that has a CMakeLists.txt (a glob: a new
# folder needs no edit to its parent), but the EXCEPT ones, which the caller adds
# elsewhere. The LAST folders come after all the others, in the order given: they read
# what the others registered. SKIP_QT_WITHOUT_SCREENS leaves out the folders that use
# the window or the screens when the build has none (DRIVANTA_SCREENS off).
function(drivanta_add_subfolders)
  cmake_parse_arguments(PARSE_ARGV 0 _subfolders "SKIP_QT_WITHOUT_SCREENS" "" "EXCEPT;LAST")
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
    set(_dir "${CMAKE_CURRENT_SOURCE_DIR}/${_name}")
    if(_subfolders_SKIP_QT_WITHOUT_SCREENS AND NOT DRIVANTA_SCREENS)
      drivanta_needs_screens("${_dir}" _screens)
      if(_screens)
        continue()
      endif()
    endif()
    add_subdirectory("${_dir}")
  endforeach()
endfunction()
