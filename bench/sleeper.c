/* Wakes once a second (or every SECONDS given as its argument) and does nothing
 * else: the machine's own cost of a wake-up, the floor under every daemon's CPU
 * time per wake-up. A program that wakes once a minute is set against the floor
 * that sleeps as long: a wake-up after a long sleep finds the caches cold. */
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    long seconds = argc > 1 ? strtol(argv[1], 0, 10) : 1;
    struct timespec span = {seconds > 0 ? seconds : 1, 0};
    for (;;) nanosleep(&span, 0);
}
