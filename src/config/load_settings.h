// How one load reads its file: as which computer, and what it tells about the
// names the file uses. A load without settings reads as the computer it runs on.
#pragma once

class LineNotes;
class LineSource;
class TextList;

struct LoadSettings {
    // Read as the computer of this name (upper-cased and cut as a computer's
    // name is) instead of the system's; "" for a computer whose name the file never tests.
    const char* computerName = nullptr;
    // When set, each receives every name once, upper-cased, in the order met:
    // the names that a defined(NAME) tests, and the names that a #define line
    // gives, skipped or not.
    TextList* testedNames = nullptr;
    TextList* introducedNames = nullptr;
    // When set, each receives the key of every key=value line, as written ('+'
    // kept), with the line's number as value: the lines read, and the lines a
    // condition skipped.
    TextList* readEntries = nullptr;
    TextList* skippedEntries = nullptr;
    // When set, the directory that the rule of who may write the file judges in
    // place of the file's own: a check of a draft judges it as if it stood
    // there. The file's own directory is then only warned of.
    const char* writersDirectory = nullptr;
    // When set, the lines read in place of the file's (the file is still
    // opened and judged), and the one told of each line processed.
    LineSource* lines = nullptr;
    LineNotes* lineNotes = nullptr;
};
