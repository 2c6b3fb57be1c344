# Each module target sees only the include folder it owns, plus those of the
# targets it links. A module folder `name` is reached as "name/header.h"
# through a folder in the build tree that holds one link, to that module's
# sources, so an include of another module's header compiles only where the
# build says that module may be used.
function(tarvik_module_includes target module)
  set(folder ${PROJECT_BINARY_DIR}/include/${module})
  file(MAKE_DIRECTORY ${folder})
  if(NOT EXISTS ${folder}/${module})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${module} ${folder}/${module} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${folder})
endfunction()

# Starting the window runs only part of the programmer's own code; a linker
# script (windowstart.ld) lays the rest out after it, so that the start maps
# fewer of the program's pages. Only where the linker takes the script.
include(CheckLinkerFlag)
set(TARVIK_WINDOW_START_LAYOUT ${CMAKE_CURRENT_LIST_DIR}/windowstart.ld)
check_linker_flag(CXX "LINKER:-T,${TARVIK_WINDOW_START_LAYOUT}" TARVIK_LINKER_TAKES_START_LAYOUT)
function(tarvik_window_start_layout target)
  if(TARVIK_LINKER_TAKES_START_LAYOUT)
    target_link_options(${target} PRIVATE "LINKER:-T,${TARVIK_WINDOW_START_LAYOUT}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TARVIK_WINDOW_START_LAYOUT})
  endif()
endfunction()
