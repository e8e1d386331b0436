# cmake -DSRC=data -DDEST=stage/data -P StageData.cmake
# Copies the game's data files that changed; the user save only when the
# stage has none, so a player's progress survives rebuilds.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
    if(f STREQUAL "user/save.json" AND EXISTS ${DEST}/${f})
        continue()
    endif()
    configure_file(${SRC}/${f} ${DEST}/${f} COPYONLY)
endforeach()
