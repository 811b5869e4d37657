# drivanta_troublecodes: trouble-code descriptions from the shipped SQLite file, and
# the explanation of one code that the terminal tools print.
add_library(drivanta_troublecodes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TroubleCodeDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TroubleCodeExplanation.cpp
)
target_link_libraries(drivanta_troublecodes PUBLIC drivanta_platform SQLite::SQLite3)
