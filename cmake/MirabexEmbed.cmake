# mirabex_embed(<target> <file> <symbol>): compiles <file> into <target> as the byte
# array behind `std::string_view <symbol>()` in namespace mirabex::embedded, byte for byte.
function(mirabex_embed target file symbol)
  get_filename_component(abs ${file} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${MIRABEX_EMBED_SCRIPT}
    DEPENDS ${abs} ${MIRABEX_EMBED_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
set(MIRABEX_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)
