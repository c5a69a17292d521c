/* The machine's own rhythm: the starts a schedule of TASKS tasks every INTERVAL
 * seconds would make (task i first due i % INTERVAL seconds after the begin), made
 * with posix_spawn at their due seconds for SECONDS seconds, nothing of Morvane in
 * between. Each start runs STAMP -a DIR/NNNN. Prints the begin (calendar
 * nanoseconds) and its own CPU time; the children are reaped as they end.
 *   morvane_paced STAMP DIR TASKS INTERVAL SECONDS */
#define _GNU_SOURCE
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long Nanoseconds(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void SleepUntil(long long monotonic) {
    struct timespec until = {(time_t)(monotonic / 1000000000LL), (long)(monotonic % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {
    }
}

static void ReapEnded(void) {
    while (waitpid(-1, NULL, WNOHANG) > 0) {
    }
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: morvane_paced STAMP DIR TASKS INTERVAL SECONDS\n");
        return 2;
    }
    const char* stamp = argv[1];
    const char* dir = argv[2];
    int tasks = atoi(argv[3]), interval = atoi(argv[4]), seconds = atoi(argv[5]);
    if (tasks <= 0 || interval <= 0 || seconds <= 0) return 2;
    char** files = calloc((size_t)tasks, sizeof *files);
    if (!files) return 1;
    for (int i = 0; i < tasks; ++i) {
        if (asprintf(&files[i], "%s/%04d", dir, i) < 0) return 1;
    }
    long long beginWall = Nanoseconds(CLOCK_REALTIME);
    long long beginSteady = Nanoseconds(CLOCK_MONOTONIC);
    int failed = 0;
    for (int second = 0; second < seconds; ++second) {
        SleepUntil(beginSteady + second * 1000000000LL);
        for (int i = 0; i < tasks; ++i) {
            int delay = i % interval;
            if (second < delay || (second - delay) % interval != 0) continue;
            char* child[] = {(char*)stamp, "-a", files[i], NULL};
            pid_t pid;
            if (posix_spawn(&pid, stamp, NULL, NULL, child, environ) != 0) ++failed;
        }
        ReapEnded();
    }
    while (wait(NULL) > 0 || errno == EINTR) {
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
    printf("begin %lld cpu_ns %lld failed %d\n", beginWall, cpu, failed);
    return failed ? 1 : 0;
}
