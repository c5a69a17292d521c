/* Wakes once a second and does nothing else: the machine's own cost of a
 * wake-up, the floor under every daemon's CPU time per wake-up. */
#include <time.h>

int main(void) {
    struct timespec second = {1, 0};
    for (;;) nanosleep(&second, 0);
}
