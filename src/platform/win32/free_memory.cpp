#include "platform/free_memory.h"

#include <windows.h>

void ReturnFreeMemory() {
    HeapCompact(GetProcessHeap(), 0);
}
