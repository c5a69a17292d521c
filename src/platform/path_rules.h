// The shape of the paths of the system this build runs on. The rules that read
// a path of either shape are portable; the system only says which shape is its own.
#pragma once

enum class PathStyle {
    kWindows,  // '\' separates; "\\server\share" and "D:..." are absolute
    kPosix,    // '/' separates; a leading '/' is absolute
};

PathStyle SystemPathStyle();
// The bytes a path may take on this system, its terminating zero included:
// 260 on Windows (the ANSI routines' limit), 4096 on Linux (PATH_MAX).
int SystemPathSize();
