#pragma once

// The one place of the transition kernels' processor features: the vector
// instruction headers, the AVX2 target of a routine, the processor's answer
// and the prefetch hint. Elsewhere the portable routines serve.

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define CORVANA_HAVE_AVX2_KERNELS 1
// A routine compiled for AVX2, called only when the processor has it.
#define CORVANA_AVX2 __attribute__((target("avx2")))
#endif

namespace CpuFeatures {

inline bool processorHasAvx2()
{
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

inline void prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    Q_UNUSED(address)
#endif
}

} // namespace CpuFeatures
