// LineReader: the lines of an open configuration file, read the same way in
// every build. CR LF, LF and a lone CR each end a line; a UTF-8 byte-order mark
// at the very start of the file is passed over; every other byte, Ctrl+Z
// included, belongs to its line. A file that starts with a UTF-16 byte-order
// mark (either order) is read as UTF-16 and each line handed on as the
// program's own text.
#pragma once

class TextEncoding;

#include <cstdint>
#include <cstdio>

#include "config/config_messages.h"
#include "foundation/sha256.h"

// What became of one line on its way in.
struct LineFlags {
    bool cut = false;            // longer than the line buffer: the rest was thrown away
    bool unconvertible = false;  // UTF-16 with a character the program's text cannot hold
};

class LineReader {
public:
    // file is the caller's, opened in binary mode, and stays open.
    LineReader(FILE* file, TextEncoding& texts) : file_(file), texts_(texts) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // false when the file is no text file at all: it holds a NUL byte and is
    // no UTF-16 file; or it begins with a UTF-16 byte-order mark but is no UTF-16
    // file: its length is odd, or it has no line end in UTF-16 while its bytes
    // hold a line feed or carriage return, or are more than one line can be.
    // Reads the whole file; call it before the first line.
    bool IsText();
    // The SHA-256 of the bytes IsText read, the whole file (lower-case hexadecimal);
    // "" before IsText.
    const char* Digest() const { return digest_; }

    // The next line into line, size bytes, stored as fgets stores it: at most
    // size - 1 characters, then '\n' when the line has an end and there is room
    // for it. The rest of a longer line is read up to its end and thrown away,
    // and flags->cut says so. false, with nothing stored, at the end of the file.
    bool Next(char* line, int size, LineFlags* flags);

private:
    enum class Encoding { kBytes, kUtf16Little, kUtf16Big };

    // What IsText learns of a file with a UTF-16 mark, byte by byte after the mark.
    struct Utf16Scan {
        void Take(unsigned char byte, bool bigEndian);
        int64_t bytes = 0;
        unsigned char first = 0;  // the first byte of the unit being read
        bool unitLineEnd = false;
        bool byteLineEnd = false;
    };

    bool HoldsNoNul();
    bool PairsAsUtf16();

    // The next byte without taking it, or EOF.
    int Peek();
    int Take();
    bool Fill();
    void Start();
    bool NextBytes(char* line, int size, LineFlags* flags);
    bool NextUtf16(char* line, int size, LineFlags* flags);
    // The next UTF-16 code unit, or -1 at the end of the file (an odd last byte included).
    int32_t TakeUnit();
    int32_t PeekUnit();

    FILE* file_;
    TextEncoding& texts_;  // converts UTF-16 lines to the system's texts
    unsigned char chunk_[kReadChunkSize];
    int position_ = 0;
    int length_ = 0;
    bool started_ = false;
    Encoding encoding_ = Encoding::kBytes;
    int32_t pendingUnit_ = -1;  // a unit PeekUnit took from the bytes and not yet handed on
    Sha256 hash_;
    bool hashing_ = false;  // while IsText reads the file
    char digest_[kSha256HexSize] = "";
    uint16_t units_[kLineSize];
};
