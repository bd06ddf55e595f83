// The pieces of the C library the page lacks (see compat/WebLibc.h).
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WebLibc.h"

extern "C" {

// The page has no other process to race with: a check, then the rename.
int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  if ((flags & ~static_cast<unsigned int>(RENAME_NOREPLACE)) != 0) {
    errno = EINVAL;
    return -1;
  }
  if (flags & RENAME_NOREPLACE) {
    struct stat st {};
    if (fstatat(newdirfd, newpath, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return -1;
    }
  }
  return renameat(olddirfd, oldpath, newdirfd, newpath);
}

// No CPU set to read: callers fall back to the number of cores the page reports.
int sched_getaffinity(pid_t, size_t, cpu_set_t*) {
  errno = ENOSYS;
  return -1;
}

int __sched_cpucount(size_t size, const cpu_set_t* set) {
  int count = 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(set);
  for (size_t i = 0; i < size; ++i) {
    for (unsigned char b = bytes[i]; b != 0; b &= static_cast<unsigned char>(b - 1)) ++count;
  }
  return count;
}

// A page starts no programs; the helpers that would are not used in the browser.
int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                 char* const[]) {
  return ENOSYS;
}

}  // extern "C"
