# tarvel_resources(TARGET MANIFEST): compiles a resource manifest (see resources/compiler) into the target, where
# the resources register themselves with the module that holds them.
function(tarvel_resources target manifest)
  get_filename_component(path ${manifest} ABSOLUTE)
  get_filename_component(stem ${manifest} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND tarvel_rc ${path} ${out} ${out}.d
    DEPENDS tarvel_rc ${path}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${manifest}")
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE platform_resource)
endfunction()
