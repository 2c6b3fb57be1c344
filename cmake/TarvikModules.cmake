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
