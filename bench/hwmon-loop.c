/* The processor baseline of the service: each second, read the hwmon
 * tempN_input files named on the command line and print one line for each.
 * Plain open/read/close and stdio, as a hand-written C watcher would. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void read_one(const char* path) {
  char text[64];
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  ssize_t got = -1;
  if (fd >= 0) {
    got = read(fd, text, sizeof text - 1);
    close(fd);
  }
  if (got <= 0) {
    printf("%s: no reading\n", path);
    return;
  }
  text[got] = '\0';
  const long milli = strtol(text, NULL, 10);
  printf("%s %ld.%03ld C\n", path, milli / 1000, labs(milli % 1000));
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s TEMP_INPUT...\n", argv[0]);
    return 2;
  }
  /* A line each, as soon as written, as a watcher's reader would see it. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    for (int i = 1; i < argc; ++i) read_one(argv[i]);
    /* Absolute deadlines: the period does not drift with the work done. */
    next.tv_sec += 1;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
    }
  }
}
