// Marks an operation whose module is still being written. Aborts when
// reached. No such mark may remain in a finished build.
#pragma once

#include <cstdio>
#include <cstdlib>

#define VORN_UNBUILT()                                                 \
  do {                                                                 \
    std::fprintf(stderr, "vorn: %s is not built yet\n", __func__);     \
    std::abort();                                                      \
  } while (0)
