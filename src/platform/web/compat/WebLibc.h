#pragma once
// What the browser's C library leaves out and the game's desktop code calls: renameat2
// (a rename that keeps an existing name), and the CPU set of the process. Put in front of
// every file of the browser build; defined in WebLibc.cpp.
#ifdef __cplusplus
extern "C" {
#endif

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags);

#ifdef __cplusplus
}
#endif
