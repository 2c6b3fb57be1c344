# Each target sees only the include folder it owns, plus those of the targets
# it links. A target's source folder `path` ("core", "link/transfer") is
# reached as "path/header.h" through a folder of the target's own in the build
# tree that holds one link, to those sources, so an include of another
# target's header compiles only where the build says that target may be used:
# the Qt-free transfer cannot reach the serial port's headers beside it.
function(tarvik_module_includes target path)
  set(folder ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${folder}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${folder}/${path})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${folder}/${path} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${folder})
endfunction()

# Starting the window runs only part of the programmer's own code. The
# linker script made from windowstart.ld.in lays the functions it runs
# (windowstart-functions.txt, listed by tools/window-start-functions.sh) out
# ahead of all the rest, so that the start maps fewer of the program's pages;
# for that each function is compiled into a section of its own. Only where
# the linker takes the script; the listing builds without it.
include(CheckLinkerFlag)
option(TARVIK_WINDOW_START_LAYOUT "Lay out the code the window's start runs ahead of the rest" ON)
if(TARVIK_WINDOW_START_LAYOUT)
  set(start_functions ${CMAKE_CURRENT_LIST_DIR}/windowstart-functions.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${start_functions})
  file(STRINGS ${start_functions} start_sections REGEX "^[^#]")
  list(TRANSFORM start_sections REPLACE "^(.+)$" "    *(.text.\\1)")
  list(JOIN start_sections "\n" TARVIK_WINDOW_START_SECTIONS)
  unset(start_functions)
  unset(start_sections)
  set(TARVIK_WINDOW_START_SCRIPT ${PROJECT_BINARY_DIR}/windowstart.ld)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windowstart.ld.in ${TARVIK_WINDOW_START_SCRIPT} @ONLY)
  check_linker_flag(CXX "LINKER:-T,${TARVIK_WINDOW_START_SCRIPT}" TARVIK_LINKER_TAKES_START_LAYOUT)
  if(TARVIK_LINKER_TAKES_START_LAYOUT)
    add_compile_options(-ffunction-sections)
  endif()
endif()
# The relocations of addresses within the program, which the loader applies
# as the program starts, packed (DT_RELR) into a few hundred bytes: the
# relocation table the loader reads in whole at every start is half as long.
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" TARVIK_LINKER_PACKS_RELOCATIONS)
function(tarvik_window_start_layout target)
  if(TARVIK_WINDOW_START_LAYOUT AND TARVIK_LINKER_TAKES_START_LAYOUT)
    target_link_options(${target} PRIVATE "LINKER:-T,${TARVIK_WINDOW_START_SCRIPT}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TARVIK_WINDOW_START_SCRIPT})
  endif()
  if(TARVIK_LINKER_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()
