// Control characters from files and system texts never reach the log or an event
// raw, since a terminal or a log viewer reads them as commands.
#pragma once

enum class ControlMask {
    kKeepLineFeeds,  // the log: the line feeds that end messages stay
    kLineFeedsToo,   // one event: its text is one line
};

// Shows as kMaskedControlCharacter, in place, every C0 control character but tab
// (and line feed, when kept) and DEL; and, when the system's texts are UTF-8, every
// C1 control character in its UTF-8 form (U+0080 to U+009F, two bytes become one).
// Under another code page those bytes are letters and stay.
void MaskControlCharacters(char* text, ControlMask mask);
