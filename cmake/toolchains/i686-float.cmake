# The arithmetic of the shipped 32-bit code, shared by the win32 toolchain and the
# native32 one that tests it. Both 32-bit compilers default to x87 arithmetic, which
# keeps intermediate results in 64-bit precision for as long as they stay in
# registers: results would then depend on the compiler's register allocation and on
# the precision the host process sets. SSE2 arithmetic rounds every float and double
# operation at its own width, as the 64-bit flavours do. Callers on 32-bit Windows
# may hand over stacks aligned to 4 bytes only, so functions realign their own.
set(BRIVO_I686_FLOAT_FLAGS "-msse2 -mfpmath=sse -mstackrealign")
