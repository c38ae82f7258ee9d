/* Times programs from their exec to their prompt, each in a pseudo-terminal
 * of 80 x 25 of its own, in turn, round after round:
 *
 *   exec_to_prompt RUNS CPU NAME=PROGRAM [NAME=PROGRAM ...]
 *
 * Each program is started with TERM=xterm-256color and LANG=C.UTF-8 and
 * pinned to CPU (this program to the next one). The terminal answers the
 * cursor-form query as xterm does, at once. The prompt has come when the
 * bytes "Datei ? " and, after them, the cursor shown (CSI ? 25 h) have been
 * read; the time is taken from just before the exec to then, and to the
 * moment the terminal is seen in raw mode (no signals from keys): until
 * then a Ctrl-C typed would end the program. The program is killed after
 * the prompt; its peak resident memory and page faults are what wait4
 * tells. Prints per program the median, minimum and maximum, the medians of
 * the time to raw mode, the peak memory and the page faults, and for every
 * program after the first the median of its difference to the first in the
 * same rounds, with the 95 % interval of that median. */

#define _GNU_SOURCE
#include <math.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { maxPrograms = 8, maxRuns = 1000 };

static const char reply[] = "\033P1$r2 q\033\\\033[?64;1;2;6;9;15;18;21;22c";

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

/* One start: microseconds from the exec to the prompt, and the peak RSS. */
static int timeOne(const char *program, int cpu, volatile double *execAt, double *micros, double *rawMicros, long *rssKib,
                   long *faults) {
    struct winsize size = {25, 80, 0, 0};
    int master = -1;
    const pid_t child = forkpty(&master, NULL, NULL, &size);
    if (child < 0) return -1;
    if (child == 0) {
        char *const argv[] = {(char *)program, NULL};
        char *const envp[] = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", NULL};
        pin(cpu);
        *execAt = now();
        execve(program, argv, envp);
        _exit(127);
    }
    static char seen[1 << 16];
    size_t length = 0;
    int answered = 0;
    int done = 0;
    int raw = 0;
    const double start = now();
    while (!done) {
        /* Until the terminal is in raw mode, its modes are looked at again
         * and again: the time keys typed at once are still line mode's. */
        struct termios modes;
        if (!raw && tcgetattr(master, &modes) == 0 && (modes.c_lflag & ISIG) == 0) {
            *rawMicros = (now() - *execAt) * 1e6;
            raw = 1;
        }
        struct pollfd p = {master, POLLIN, 0};
        const int ready = poll(&p, 1, raw ? 2000 : 0);
        if (ready < 0 || (ready == 0 && (raw || now() - start > 2))) break;
        if (ready == 0) {
            /* Looked at every 20 us: asked without a pause, the modes'
             * lock would hold off the program's own change of them. */
            const struct timespec pause = {0, 20000};
            nanosleep(&pause, NULL);
            continue;
        }
        const ssize_t n = read(master, seen + length, sizeof seen - 1 - length);
        if (n <= 0) break;
        length += (size_t)n;
        seen[length] = '\0';
        if (!answered && memmem(seen, length, "\033[c", 3) != NULL) {
            if (write(master, reply, sizeof reply - 1) < 0) break;
            answered = 1;
        }
        const char *prompt = memmem(seen, length, "Datei ? ", 8);
        done = prompt != NULL && memmem(prompt, length - (size_t)(prompt - seen), "\033[?25h", 6) != NULL;
        if (done) *micros = (now() - *execAt) * 1e6;
    }
    kill(child, SIGKILL);
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    close(master);
    *rssKib = usage.ru_maxrss;
    *faults = usage.ru_minflt + usage.ru_majflt;
    return done && raw ? 0 : -1;
}

static int compareDoubles(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static double median(double *values, int n) {
    qsort(values, (size_t)n, sizeof *values, compareDoubles);
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/* The ranks (1-based) around the median of n values that hold it with at
 * least 95 %: the largest k with P(Binomial(n, 1/2) < k) <= 2.5 %. */
static int intervalRank(int n) {
    double cumulative = 0;
    int k = 0;
    for (int i = 0; i <= n; ++i) {
        const double p = exp(lgamma(n + 1.0) - lgamma(i + 1.0) - lgamma(n - i + 1.0) - n * log(2.0));
        if (cumulative + p > 0.025) break;
        cumulative += p;
        k = i + 1;
    }
    return k < 1 ? 1 : k;
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s RUNS CPU NAME=PROGRAM [NAME=PROGRAM ...]\n", argv[0]);
        return 2;
    }
    const int runs = atoi(argv[1]);
    const int cpu = atoi(argv[2]);
    const int programs = argc - 3;
    if (runs < 1 || runs > maxRuns || programs > maxPrograms) return 2;
    const char *names[maxPrograms];
    const char *paths[maxPrograms];
    for (int i = 0; i < programs; ++i) {
        char *spec = argv[3 + i];
        char *equals = strchr(spec, '=');
        if (equals == NULL) return 2;
        *equals = '\0';
        names[i] = spec;
        paths[i] = equals + 1;
    }
    pin(cpu + 1);
    volatile double *execAt = mmap(NULL, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    static double micros[maxPrograms][maxRuns];
    static double rss[maxPrograms][maxRuns];
    static double faults[maxPrograms][maxRuns];
    static double rawMicros[maxPrograms][maxRuns];
    for (int round = 0; round < runs; ++round) {
        for (int i = 0; i < programs; ++i) {
            long kib = 0;
            long pageFaults = 0;
            if (timeOne(paths[i], cpu, execAt, &micros[i][round], &rawMicros[i][round], &kib, &pageFaults) != 0) {
                fprintf(stderr, "%s: no prompt\n", names[i]);
                return 1;
            }
            rss[i][round] = (double)kib;
            faults[i][round] = (double)pageFaults;
        }
    }
    printf("%d rounds, each program in turn, pinned to CPU %d; microseconds from exec to prompt\n", runs, cpu);
    printf("| program | median | min | max | to raw mode (median) | peak RSS KiB | page faults | median of the difference to %s (95 %% interval) |\n", names[0]);
    printf("|---|---:|---:|---:|---:|---:|---:|---|\n");
    static double sorted[maxRuns];
    static double differences[maxRuns];
    for (int i = 0; i < programs; ++i) {
        memcpy(sorted, micros[i], sizeof(double) * (size_t)runs);
        const double middle = median(sorted, runs);
        printf("| %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f |", names[i], middle, sorted[0], sorted[runs - 1],
               median(rawMicros[i], runs), median(rss[i], runs), median(faults[i], runs));
        if (i == 0) {
            printf(" |\n");
            continue;
        }
        for (int round = 0; round < runs; ++round) differences[round] = micros[i][round] - micros[0][round];
        const double difference = median(differences, runs);
        const int k = intervalRank(runs);
        printf(" %+.0f (%+.0f to %+.0f) |\n", difference, differences[k - 1], differences[runs - k]);
    }
    return 0;
}
