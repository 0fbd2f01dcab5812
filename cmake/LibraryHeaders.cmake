# Each library exposes the headers of its own folder only: a target sees
# "platform/..." or "maint/engine/..." only when it links the library that owns
# that folder, so that an include across the layering fails to compile
# instead of linking by chance. The folder is reached through a link in the
# build tree, under a root of the library's own.
function(kz_library_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/headers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
