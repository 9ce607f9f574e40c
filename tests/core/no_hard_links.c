/* Preloaded into a test process: the file system calls behave as on FAT, exFAT or some
 * network mounts, which have no hard links, no RENAME_NOREPLACE and no permission bits. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int link(const char* from, const char* to) {
    (void)from;
    (void)to;
    errno = EPERM;
    return -1;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    (void)fromDir;
    (void)from;
    (void)toDir;
    (void)to;
    (void)flags;
    errno = EPERM;
    return -1;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    (void)fromDir;
    (void)from;
    (void)toDir;
    (void)to;
    (void)flags;
    errno = EINVAL;
    return -1;
}

int fchmod(int fd, mode_t mode) {
    (void)fd;
    (void)mode;
    errno = EPERM;
    return -1;
}
