# dozurazi_public_headers(target folder): `target` offers the headers of
# src/<folder> to itself and to what links it, spelled "<folder>/name.h",
# and no other folder of src/. A library therefore sees its own headers and
# those of the libraries it links, so an include that runs back up the stack
# fails to build. Each library gets an include root of its own under the
# build folder, holding one link to its source folder.
function(dozurazi_public_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
