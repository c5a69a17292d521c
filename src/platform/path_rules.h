// The shape of the paths of the system this build runs on. The rules that read
// a path of either shape are portable; the system only says which shape is its own.
#pragma once

enum class PathStyle {
    kWindows,  // '\' separates; "\\server\share" and "D:..." are absolute
    kPosix,    // '/' separates; a leading '/' is absolute
};

PathStyle SystemPathStyle();
