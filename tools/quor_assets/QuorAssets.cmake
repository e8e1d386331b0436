# quor_assets_stage(TARGET name DEST folder)
#
# A custom target (built with ALL) that writes the generated Quor assets into
# DEST: data/font/c256.bit, data/tex/sprite.tga and data/sound/door.wav. Usable
# from any folder; list the target in stage_program(... DEPENDS name).
#   include(${CMAKE_SOURCE_DIR}/tools/quor_assets/QuorAssets.cmake)
#   quor_assets_stage(TARGET copperlagoon-assets DEST ${STAGE_ROOT}/copperlagoon)
include_guard(GLOBAL)

function(quor_assets_stage)
    cmake_parse_arguments(QA "" "TARGET;DEST" "" ${ARGN})
    if(NOT QA_TARGET OR NOT QA_DEST)
        message(FATAL_ERROR "quor_assets_stage needs TARGET and DEST")
    endif()
    set(outputs ${QA_DEST}/data/font/c256.bit ${QA_DEST}/data/tex/sprite.tga
        ${QA_DEST}/data/sound/door.wav)
    add_custom_command(OUTPUT ${outputs}
        COMMAND quor_assets ${QA_DEST}
        DEPENDS quor_assets
        COMMENT "Generating Quor assets into ${QA_DEST}"
        VERBATIM)
    add_custom_target(${QA_TARGET} ALL DEPENDS ${outputs})
endfunction()
