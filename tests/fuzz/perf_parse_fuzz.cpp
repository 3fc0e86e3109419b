// Arbitrary bytes as a performance-data block: the parse must neither read outside them
// nor trip the undefined-behaviour checks, whatever its fields say.
#include <stddef.h>
#include <stdint.h>

#include "uptime/perf_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseSystemUpTime(data, size);
  return 0;
}
