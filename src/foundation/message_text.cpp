#include "foundation/message_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/control_mask.h"
#include "foundation/foundation_texts.h"

namespace {

constexpr int kMaxPieces = 32;
constexpr int kValueRoom = 64;

// A message in pieces: the format's own text between conversions, and each
// conversion's text. A plain %s piece points at its argument.
enum class PieceKind { kFormatText, kValue, kArgumentText };

struct Piece {
    const char* at;
    int length;
    PieceKind kind;
};

struct Pieces {
    Piece piece[kMaxPieces];
    char values[kMaxPieces][kValueRoom];
    int count = 0;
};

bool Add(Pieces* pieces, const char* at, int length, PieceKind kind) {
    if (pieces->count == kMaxPieces) return false;
    pieces->piece[pieces->count++] = Piece{at, length, kind};
    return true;
}

template <typename Value>
bool AddFormatted(Pieces* pieces, const char* directive, size_t size, Value value) {
    char format[kValueRoom];
    if (size >= sizeof format || pieces->count == kMaxPieces) return false;
    std::memcpy(format, directive, size);
    format[size] = '\0';
    char* room = pieces->values[pieces->count];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    int length = std::snprintf(room, kValueRoom, format, value);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (length < 0) return false;
    return Add(pieces, room, length < kValueRoom ? length : kValueRoom - 1, PieceKind::kValue);
}

// Formats one conversion (directive, directive + size) of any type but a plain %s into its
// own room, taking its argument.
bool AddValue(Pieces* pieces, const char* directive, size_t size, va_list* arguments) {
    const char conversion = directive[size - 1];
    const bool longLong = size >= 3 && directive[size - 2] == 'l' && directive[size - 3] == 'l';
    const bool isLong = !longLong && size >= 2 && directive[size - 2] == 'l';
    switch (conversion) {
        case 'd':
        case 'i':
            if (longLong) return AddFormatted(pieces, directive, size, va_arg(*arguments, long long));
            if (isLong) return AddFormatted(pieces, directive, size, va_arg(*arguments, long));
            return AddFormatted(pieces, directive, size, va_arg(*arguments, int));
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (longLong) return AddFormatted(pieces, directive, size, va_arg(*arguments, unsigned long long));
            if (isLong) return AddFormatted(pieces, directive, size, va_arg(*arguments, unsigned long));
            return AddFormatted(pieces, directive, size, va_arg(*arguments, unsigned int));
        case 'c':
            return AddFormatted(pieces, directive, size, va_arg(*arguments, int));
        case 's':
            return AddFormatted(pieces, directive, size, va_arg(*arguments, const char*));
        default:
            return false;  // a conversion no message uses: the message is cut at its end
    }
}

// Splits the message into pieces; false for a format this does not take apart.
bool Split(const char* format, va_list* arguments, Pieces* pieces) {
    const char* at = format;
    while (*at) {
        const char* percent = std::strchr(at, '%');
        if (!percent) return Add(pieces, at, static_cast<int>(std::strlen(at)), PieceKind::kFormatText);
        if (percent > at && !Add(pieces, at, static_cast<int>(percent - at), PieceKind::kFormatText)) return false;
        if (percent[1] == '%') {
            if (!Add(pieces, percent, 1, PieceKind::kFormatText)) return false;
            at = percent + 2;
            continue;
        }
        const char* end = percent + 1;
        while (*end && std::strchr("-+ #0123456789.lhzjt", *end)) ++end;
        if (!*end || *end == '*') return false;
        if (end == percent + 1 && *end == 's') {
            const char* text = va_arg(*arguments, const char*);
            if (!text || !Add(pieces, text, static_cast<int>(std::strlen(text)), PieceKind::kArgumentText)) {
                return false;
            }
        } else if (!AddValue(pieces, percent, static_cast<size_t>(end - percent + 1), arguments)) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

// The longest argument text that another conversion follows (the reason after a
// path); -1 when there is none.
int PieceToCut(const Pieces& pieces) {
    int lastConversion = -1;
    for (int i = 0; i < pieces.count; ++i) {
        if (pieces.piece[i].kind != PieceKind::kFormatText) lastConversion = i;
    }
    int longest = -1;
    for (int i = 0; i < lastConversion; ++i) {
        const Piece& piece = pieces.piece[i];
        if (piece.kind == PieceKind::kArgumentText && (longest < 0 || piece.length > pieces.piece[longest].length)) {
            longest = i;
        }
    }
    return longest;
}

// The pieces into text, the one to cut losing its middle to kCutMark so that the
// whole fits; false when that piece is too short to lose enough.
bool JoinCut(const Pieces& pieces, int cut, char (&text)[kLogMessageSize]) {
    int total = 0;
    for (int i = 0; i < pieces.count; ++i) total += pieces.piece[i].length;
    const int mark = static_cast<int>(sizeof kCutMark - 1);
    const int keep = pieces.piece[cut].length - (total - (kLogMessageSize - 1)) - mark;
    if (keep < 2) return false;
    int length = 0;
    for (int i = 0; i < pieces.count; ++i) {
        const Piece& piece = pieces.piece[i];
        if (i != cut) {
            std::memcpy(text + length, piece.at, static_cast<size_t>(piece.length));
            length += piece.length;
            continue;
        }
        const int head = keep / 2;
        const int tail = keep - head;
        std::memcpy(text + length, piece.at, static_cast<size_t>(head));
        std::memcpy(text + length + head, kCutMark, static_cast<size_t>(mark));
        std::memcpy(text + length + head + mark, piece.at + piece.length - tail, static_cast<size_t>(tail));
        length += keep + mark;
    }
    text[length] = '\0';
    return true;
}

// A message too long for the log loses the middle of its longest argument text
// (a path) rather than its end (the reason); false when it cannot.
bool CutInsideLongestArgument(char (&text)[kLogMessageSize], const char* format, va_list* arguments) {
    Pieces pieces;
    if (!Split(format, arguments, &pieces)) return false;
    int cut = PieceToCut(pieces);
    return cut >= 0 && JoinCut(pieces, cut, text);
}

}  // namespace

void FormatMessageText(char (&text)[kLogMessageSize], const char* format, va_list arguments) {
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    if (length < 0) text[0] = '\0';
    // When the cut inside cannot be made, text still holds the message's beginning.
    if (length >= kLogMessageSize && !CutInsideLongestArgument(text, format, &again)) {
        text[kLogMessageSize - 2] = '\n';
    }
    va_end(again);
    MaskControlCharacters(text, ControlMask::kKeepLineFeeds);
}
