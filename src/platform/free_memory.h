// Hands the heap's free pages back to the system.
#pragma once

// Called after a load: a load allocates and frees far more than the schedule it
// leaves, and the pages it freed would otherwise stay with the process while it runs.
void ReturnFreeMemory();
