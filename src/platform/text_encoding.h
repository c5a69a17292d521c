// How the system encodes the texts that the program reads and writes.
#pragma once

class TextEncoding {
public:
    virtual ~TextEncoding() = default;

    // true when the byte texts are UTF-8 (always on Linux; on Windows when the
    // active code page is UTF-8).
    virtual bool TextsAreUtf8() = 0;
};

// The one in use: a test's, else the system's.
TextEncoding& CurrentTextEncoding();
// Puts replacement in place (null: the system's again) and returns the one it replaces.
TextEncoding* SetTextEncoding(TextEncoding* replacement);
// The real one of this build.
TextEncoding& SystemTextEncoding();
