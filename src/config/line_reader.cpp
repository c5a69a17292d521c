#include "config/line_reader.h"

#include <cstring>

#include "platform/text_encoding.h"

namespace {
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr int kByteOrderMarkLength = static_cast<int>(sizeof kByteOrderMark);
constexpr int kUtf16MarkLength = 2;
constexpr uint16_t kUnitLineFeed = 0x000A;
constexpr uint16_t kUnitCarriageReturn = 0x000D;
// A UTF-16 unit may take this many bytes of the program's text (UTF-8: 3; a
// surrogate pair, two units, 4).
constexpr int kBytesPerUnit = 3;
// A UTF-16 file without a line end is one line: at most a line's characters,
// each of at least one unit of two bytes.
constexpr int64_t kMaxUnmarkedLineBytes = 2 * (kLineSize - 1);

bool StartsWith(const unsigned char* bytes, int length, const unsigned char* mark, int markLength) {
    return length >= markLength && std::memcmp(bytes, mark, static_cast<size_t>(markLength)) == 0;
}
}  // namespace

bool LineReader::Fill() {
    position_ = 0;
    length_ = static_cast<int>(std::fread(chunk_, 1, sizeof chunk_, file_));
    if (hashing_ && length_ > 0) hash_.Add(chunk_, static_cast<size_t>(length_));
    return length_ > 0;
}

int LineReader::Peek() {
    if (position_ == length_ && !Fill()) return EOF;
    return chunk_[position_];
}

int LineReader::Take() {
    const int c = Peek();
    if (c != EOF) ++position_;
    return c;
}

// The first chunk of the file is its first kReadChunkSize bytes (fread reads a
// regular file until the chunk is full), so a mark is always whole in it.
void LineReader::Start() {
    started_ = true;
    if (!Fill()) return;
    static const unsigned char little[] = {0xFF, 0xFE};
    static const unsigned char big[] = {0xFE, 0xFF};
    if (StartsWith(chunk_, length_, kByteOrderMark, kByteOrderMarkLength)) {
        position_ = kByteOrderMarkLength;
    } else if (StartsWith(chunk_, length_, little, kUtf16MarkLength)) {
        encoding_ = Encoding::kUtf16Little;
        position_ = kUtf16MarkLength;
    } else if (StartsWith(chunk_, length_, big, kUtf16MarkLength)) {
        encoding_ = Encoding::kUtf16Big;
        position_ = kUtf16MarkLength;
    }
}

bool LineReader::IsText() {
    hashing_ = true;
    Start();
    const bool text = encoding_ == Encoding::kBytes ? HoldsNoNul() : PairsAsUtf16();
    // A file that is no text stops being read at its first fault: it is refused, and its digest is of no use.
    hashing_ = false;
    hash_.FinishHex(digest_);
    // Back to the first line, the mark passed over again.
    std::rewind(file_);
    position_ = length_ = 0;
    pendingUnit_ = -1;
    Start();
    return text;
}

bool LineReader::HoldsNoNul() {
    do {
        if (std::memchr(chunk_ + position_, '\0', static_cast<size_t>(length_ - position_))) return false;
    } while (Fill());
    return true;
}

// A file in a single-byte code page may begin with the mark's two bytes ("\xFF\xFE"
// is "ÿþ" in Windows-1252): read as UTF-16 it would be one line of other
// characters. Its line ends are single bytes, where UTF-16 has none; and it may
// have an odd length, which UTF-16 never has.
bool LineReader::PairsAsUtf16() {
    Utf16Scan scan;
    do {
        for (int i = position_; i < length_; ++i) scan.Take(chunk_[i], encoding_ == Encoding::kUtf16Big);
        position_ = length_;
    } while (Fill());
    if (scan.bytes % 2 != 0) return false;
    if (scan.unitLineEnd) return true;
    return !scan.byteLineEnd && scan.bytes <= kMaxUnmarkedLineBytes;
}

void LineReader::Utf16Scan::Take(unsigned char byte, bool bigEndian) {
    if (byte == '\n' || byte == '\r') byteLineEnd = true;
    if (bytes++ % 2 == 0) {
        first = byte;
        return;
    }
    const unsigned char high = bigEndian ? first : byte;
    const unsigned char low = bigEndian ? byte : first;
    if (high == 0 && (low == kUnitLineFeed || low == kUnitCarriageReturn)) unitLineEnd = true;
}

bool LineReader::Next(char* line, int size, LineFlags* flags) {
    if (!started_) Start();
    *flags = LineFlags{};
    if (size <= 0) return false;
    return encoding_ == Encoding::kBytes ? NextBytes(line, size, flags) : NextUtf16(line, size, flags);
}

bool LineReader::NextBytes(char* line, int size, LineFlags* flags) {
    if (Peek() == EOF) return false;
    const int room = size - 1;
    int kept = 0;
    bool ended = false;
    for (int c = Take(); c != EOF; c = Take()) {
        if (c == '\n' || c == '\r') {
            if (c == '\r' && Peek() == '\n') Take();
            ended = true;
            break;
        }
        if (kept < room) {
            line[kept++] = static_cast<char>(c);
        } else {
            flags->cut = true;
        }
    }
    if (ended && kept < room) line[kept++] = '\n';
    line[kept] = '\0';
    return true;
}

int32_t LineReader::TakeUnit() {
    if (pendingUnit_ >= 0) {
        const int32_t unit = pendingUnit_;
        pendingUnit_ = -1;
        return unit;
    }
    const int first = Take();
    const int second = first == EOF ? EOF : Take();
    if (second == EOF) return -1;
    return encoding_ == Encoding::kUtf16Little ? (second << 8) | first : (first << 8) | second;
}

int32_t LineReader::PeekUnit() {
    if (pendingUnit_ < 0) pendingUnit_ = TakeUnit();
    return pendingUnit_;
}

// The units of one line, then their conversion. A line of more units than the
// buffer holds is longer than a line anyway: every unit gives at least one byte.
bool LineReader::NextUtf16(char* line, int size, LineFlags* flags) {
    if (PeekUnit() < 0) return false;
    int count = 0;
    bool ended = false;
    for (int32_t unit = TakeUnit(); unit >= 0; unit = TakeUnit()) {
        if (unit == kUnitLineFeed || unit == kUnitCarriageReturn) {
            if (unit == kUnitCarriageReturn && PeekUnit() == kUnitLineFeed) TakeUnit();
            ended = true;
            break;
        }
        // A NUL character would end the line's text early: it is not text.
        if (unit == 0) flags->unconvertible = true;
        if (count < kLineSize) {
            units_[count++] = static_cast<uint16_t>(unit);
        } else {
            flags->cut = true;
        }
    }
    char converted[kLineSize * kBytesPerUnit + 1];
    const int length =
        texts_.FromUtf16(units_, count, converted, sizeof converted, &flags->unconvertible);
    const int room = size - 1;
    int kept = length < room ? length : room;
    if (length > room) flags->cut = true;
    std::memcpy(line, converted, static_cast<size_t>(kept));
    if (ended && kept < room) line[kept++] = '\n';
    line[kept] = '\0';
    return true;
}
