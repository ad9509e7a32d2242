// SSE2 for the fast paths. A function marked ZED_SSE2 is compiled for SSE2 alone, so the rest
// of the plug-in still runs on any i686 processor; it is called only when Cpu().sse2 holds.
#pragma once

// WebAssembly builds them through emscripten's SSE2 headers (the web playground).
#if !defined(__i386__) && !defined(__x86_64__) && !(defined(__EMSCRIPTEN__) && defined(__SSE2__))
#error "the fast paths are written for x86 processors"
#endif

#include <emmintrin.h>

#define ZED_SSE2 __attribute__((target("sse2")))
