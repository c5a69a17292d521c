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

// True when the system's texts are UTF-8, so that the C1 control characters are
// two bytes of their own (ControlCharacterBytes). The process's entry tells it once,
// from the platform's text encoding; until then, false.
bool TextsHoldUtf8Controls();
void SetTextsHoldUtf8Controls(bool utf8);
// The bytes of the control character that text begins with, as the masking reads
// them: 1 for a C0 control character (tab and line feed included) or DEL, 2 for a
// C1 control character in its UTF-8 form when utf8 (TextsHoldUtf8Controls); 0 for
// any other character and at the end of the text.
int ControlCharacterBytes(const char* text, bool utf8);
