/* The clients of scripts/web-load.py, as forked processes that outrun the
 * server: CLIENTS processes each connect to 127.0.0.1:PORT, send a whole
 * request head in one write, read the answer to the server's close and
 * check it, again and again for SECONDS; DRIPPERS more connections, 50 to a
 * process, send the start of a head and then one byte every DRIP_MS,
 * never a whole head, and connect again when the server closes them.
 *
 * Each PATH LENGTH pair is a request and the length of its whole answer;
 * the clients take them in turn. An answer is "whole" when it has that
 * length and begins "HTTP/1.", "empty" when the server closed without a
 * byte, "wrong" otherwise, "failed" when the connection was refused or
 * reset or no answer ended within 30 s.
 *
 * Prints one line of totals, then one line per answer that was not whole:
 * its outcome, the path, the seconds from the start of the connect to the
 * end, and the client's port (to find it in a capture).
 *
 * usage: web-load-client PORT SECONDS CLIENTS DRIPPERS DRIP_MS PATH LENGTH [PATH LENGTH]...
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { WAIT_MS = 30000, MAX_REQUESTS = 8, MAX_NOTED = 4096, DRIPS_PER_PROCESS = 50 };
enum outcome { WHOLE, EMPTY, WRONG, FAILED, OUTCOMES };
static const char *const outcome_names[OUTCOMES] = {"whole", "empty", "wrong", "failed"};

struct noted {
    int outcome;
    int request;
    double seconds;
    int port;
};

/* Shared by every process: the totals and the answers that were not whole. */
struct shared {
    long counts[OUTCOMES];
    int noted_count;
    struct noted noted[MAX_NOTED];
};

static struct sockaddr_in server;
static const char *paths[MAX_REQUESTS];
static long lengths[MAX_REQUESTS];
static int requests;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static enum outcome one_request(int request, int *own_port) {
    char head[512];
    const int head_length = snprintf(head, sizeof head, "GET %s HTTP/1.0\r\n\r\n", paths[request]);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FAILED;
    *own_port = 0;
    if (connect(fd, (const struct sockaddr *)&server, sizeof server) != 0) {
        close(fd);
        return FAILED;
    }
    struct sockaddr_in own;
    socklen_t own_length = sizeof own;
    if (getsockname(fd, (struct sockaddr *)&own, &own_length) == 0) *own_port = ntohs(own.sin_port);
    if (send(fd, head, (size_t)head_length, MSG_NOSIGNAL) != head_length) {
        close(fd);
        return FAILED;
    }
    static char answer[1 << 20];
    long got = 0;
    for (;;) {
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, WAIT_MS) != 1) {
            close(fd);
            return FAILED;
        }
        const ssize_t piece = recv(fd, answer + (got < (long)sizeof answer ? got : 0),
                                   got < (long)sizeof answer ? sizeof answer - (size_t)got : sizeof answer, 0);
        if (piece < 0) {
            close(fd);
            return FAILED;
        }
        if (piece == 0) break;
        got += piece;
    }
    close(fd);
    if (got == 0) return EMPTY;
    return got == lengths[request] && strncmp(answer, "HTTP/1.", 7) == 0 ? WHOLE : WRONG;
}

static void client(struct shared *shared, double end, int first) {
    long counts[OUTCOMES] = {0};
    for (int turn = first; now() < end; ++turn) {
        const int request = turn % requests;
        const double started = now();
        int port = 0;
        const enum outcome outcome = one_request(request, &port);
        ++counts[outcome];
        if (outcome == WHOLE) continue;
        const int at = __atomic_fetch_add(&shared->noted_count, 1, __ATOMIC_SEQ_CST);
        if (at < MAX_NOTED) shared->noted[at] = (struct noted){outcome, request, now() - started, port};
    }
    for (int i = 0; i < OUTCOMES; ++i) __atomic_fetch_add(&shared->counts[i], counts[i], __ATOMIC_SEQ_CST);
}

static int open_dripping(void) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) connect(fd, (const struct sockaddr *)&server, sizeof server);
    return fd;
}

/* count connections that begin a head once connected and then drip it. */
static void dripper(int count, double end, int drip_ms) {
    static const char start[] = "GET / HTTP/1.0\r\nUser-Agent: drip\r\nX-Drip: ";
    struct pollfd fds[DRIPS_PER_PROCESS];
    int begun[DRIPS_PER_PROCESS];
    for (int i = 0; i < count; ++i) {
        fds[i] = (struct pollfd){open_dripping(), POLLOUT, 0};
        begun[i] = 0;
    }
    double next_drip = now() + drip_ms / 1000.0;
    while (now() < end) {
        poll(fds, (nfds_t)count, 50);
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            char sink[4096];
            int error = 0;
            socklen_t length = sizeof error;
            if (!begun[i] && getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
                (fds[i].revents & POLLOUT)) {
                send(fds[i].fd, start, sizeof start - 1, MSG_NOSIGNAL);
                begun[i] = 1;
                fds[i].events = POLLIN;
                continue;
            }
            if (begun[i] && (fds[i].revents & POLLIN) && recv(fds[i].fd, sink, sizeof sink, MSG_DONTWAIT) > 0) continue;
            close(fds[i].fd);
            fds[i] = (struct pollfd){open_dripping(), POLLOUT, 0};
            begun[i] = 0;
        }
        if (now() >= next_drip) {
            next_drip += drip_ms / 1000.0;
            for (int i = 0; i < count; ++i) {
                if (begun[i]) send(fds[i].fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
    }
    for (int i = 0; i < count; ++i) close(fds[i].fd);
}

int main(int argc, char **argv) {
    if (argc < 8 || (argc - 6) % 2 != 0 || (argc - 6) / 2 > MAX_REQUESTS) {
        fprintf(stderr, "usage: %s PORT SECONDS CLIENTS DRIPPERS DRIP_MS PATH LENGTH [PATH LENGTH]...\n", argv[0]);
        return 2;
    }
    server.sin_family = AF_INET;
    server.sin_port = htons((unsigned short)atoi(argv[1]));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const double seconds = atof(argv[2]);
    const int clients = atoi(argv[3]);
    const int drippers = atoi(argv[4]);
    const int drip_ms = atoi(argv[5]);
    for (int i = 6; i + 1 < argc; i += 2) {
        paths[requests] = argv[i];
        lengths[requests++] = atol(argv[i + 1]);
    }
    signal(SIGPIPE, SIG_IGN);
    struct shared *shared = mmap(NULL, sizeof *shared, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return 2;
    memset(shared, 0, sizeof *shared);
    const double start = now();
    for (int first = 0; first < drippers; first += DRIPS_PER_PROCESS) {
        const int count = drippers - first < DRIPS_PER_PROCESS ? drippers - first : DRIPS_PER_PROCESS;
        if (fork() == 0) {
            dripper(count, start + 1.0 + seconds + 2.0, drip_ms);
            _exit(0);
        }
    }
    if (drippers > 0) usleep(1000000); /* the dripping connections stand before the clients come */
    const double end = now() + seconds;
    for (int i = 0; i < clients; ++i) {
        if (fork() == 0) {
            client(shared, end, i);
            _exit(0);
        }
    }
    while (wait(NULL) > 0) {
    }
    printf("whole %ld empty %ld wrong %ld failed %ld\n", shared->counts[WHOLE], shared->counts[EMPTY],
           shared->counts[WRONG], shared->counts[FAILED]);
    const int noted = shared->noted_count < MAX_NOTED ? shared->noted_count : MAX_NOTED;
    for (int i = 0; i < noted; ++i) {
        const struct noted *n = &shared->noted[i];
        printf("%s %s %.3f %d\n", outcome_names[n->outcome], paths[n->request], n->seconds, n->port);
    }
    return 0;
}
