# stage_program(NAME prog TARGET tgt [DATA_DIRS dir...] [FILES file...] [DEPENDS tgt...])
#
# Copies the program's binary and its data into ${STAGE_ROOT}/prog/, the folder the
# program runs from. DATA_DIRS are copied with their contents merged into the stage
# folder; FILES are copied beside the binary. Generators that write straight into
# ${STAGE_ROOT}/prog/ are listed in DEPENDS. Builds the target stage-prog.
function(stage_program)
    cmake_parse_arguments(SP "" "NAME;TARGET" "DATA_DIRS;FILES;DEPENDS" ${ARGN})
    set(dest ${STAGE_ROOT}/${SP_NAME})
    set(cmds COMMAND ${CMAKE_COMMAND} -E make_directory ${dest})
    foreach(d ${SP_DATA_DIRS})
        list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_directory ${d} ${dest})
    endforeach()
    foreach(f ${SP_FILES})
        list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${dest})
    endforeach()
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${SP_TARGET}> ${dest})
    add_custom_target(stage-${SP_NAME} ALL ${cmds} VERBATIM)
    add_dependencies(stage-${SP_NAME} ${SP_TARGET})
    foreach(dep ${SP_DEPENDS})
        add_dependencies(stage-${SP_NAME} ${dep})
    endforeach()
    file(APPEND ${CMAKE_BINARY_DIR}/programs.txt "${SP_NAME}\n")
endfunction()
