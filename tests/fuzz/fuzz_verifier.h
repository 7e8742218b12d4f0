/*
** tests/fuzz/fuzz_verifier.h  --  the one way a fuzz target reports a broken promise
**
** A trap, not an exception or an abort message: libFuzzer keeps the input
** that reached it, and the sanitizers name the line.
**
** Interface:  verifier
*/
#pragma once

inline void verifier(bool condition)
{
    if (!condition) __builtin_trap();
}
