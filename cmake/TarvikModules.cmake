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
