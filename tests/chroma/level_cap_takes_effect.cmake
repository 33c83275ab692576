# Fails unless QUORVEL_CPU caps the plug-in's kernels through its export:
# runs the plug-in's suite under qemu with every translated instruction
# logged and looks for each level's arithmetic shift of 16-bit lanes, an
# instruction that only the kernels use (psraw on xmm: SSE2; vpsraw on ymm:
# AVX2; on zmm: AVX-512). The level the cap allows must show, no level above.
#   cmake -DQEMU=<qemu-x86_64|qemu-i386> -DPROGRAM=<suite> -DCAP=<value>
#         -DEXPECT=<c|sse2|avx2> -DLOG=<file> -P level_cap_takes_effect.cmake
set(ENV{QUORVEL_CPU} "${CAP}")
execute_process(COMMAND ${QEMU} -L / -cpu max -d in_asm -D ${LOG} ${PROGRAM}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the suite failed with QUORVEL_CPU=${CAP}:\n${out}")
endif()
file(STRINGS ${LOG} shifts REGEX "[ \t]v?psraw[ \t]")
set(seen c)
foreach(line IN LISTS shifts)
  if(line MATCHES "%zmm")
    set(level avx512)
  elseif(line MATCHES "%ymm")
    set(level avx2)
  elseif(line MATCHES "[ \t]psraw[ \t]")
    set(level sse2)
  else()
    continue()
  endif()
  list(APPEND seen ${level})
endforeach()
file(REMOVE ${LOG})
list(REMOVE_DUPLICATES seen)
set(levels c sse2 avx2 avx512)
list(FIND levels ${EXPECT} expected)
foreach(level IN LISTS seen)
  list(FIND levels ${level} index)
  if(index GREATER expected)
    message(FATAL_ERROR "QUORVEL_CPU=${CAP}: ${level} kernels ran, ${EXPECT} is the most allowed")
  endif()
endforeach()
list(FIND seen ${EXPECT} found)
if(found EQUAL -1)
  message(FATAL_ERROR "QUORVEL_CPU=${CAP}: no ${EXPECT} kernel ran (saw: ${seen})")
endif()
message(STATUS "QUORVEL_CPU=${CAP}: levels seen ${seen}, the highest ${EXPECT}")
