#include "platform/free_memory.h"

#include <malloc.h>

void ReturnFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);  // glibc keeps freed pages below its trim threshold
#endif
}
