# Fails when the disassembly of any of OBJECTS holds a fused multiply-add or multiply-subtract
# (x86: vfmadd, vfmsub, vfnmadd, vfnmsub and their add/sub mixes), which would round once where
# the engine rounds twice.
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${object} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${object}")
  endif()
  string(REGEX MATCH "[ \t]v?f(n?madd|n?msub|maddsub|msubadd)[0-9a-z]*[ \t]" found "${code}")
  if(found)
    message(FATAL_ERROR "${object} fuses a multiply and an add: ${found}")
  endif()
  string(LENGTH "${code}" size)
  message(STATUS "${object}: ${size} characters of code, no fused multiply-add")
endforeach()
