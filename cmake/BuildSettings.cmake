# Build settings shared by the main build and the fuzz build.
set(KZ_ID_SCRAMBLE_MASK "0x5A" CACHE STRING "Scramble mask of the user records")
