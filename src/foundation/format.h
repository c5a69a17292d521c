// Lets the compiler check format strings against their arguments.
#pragma once

#if defined(__GNUC__)
#define MORVANE_PRINTF(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#else
#define MORVANE_PRINTF(format_index, first_arg)
#endif
