#include "config/line_reader.h"

namespace {
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr int kByteOrderMarkLength = static_cast<int>(sizeof kByteOrderMark);
}  // namespace

bool LineReader::Fill() {
    position_ = 0;
    length_ = static_cast<int>(std::fread(chunk_, 1, sizeof chunk_, file_));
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
void LineReader::SkipByteOrderMark() {
    if (!Fill() || length_ < kByteOrderMarkLength) return;
    for (int i = 0; i < kByteOrderMarkLength; ++i) {
        if (chunk_[i] != kByteOrderMark[i]) return;
    }
    position_ = kByteOrderMarkLength;
}

bool LineReader::Next(char* line, int size, bool* cut) {
    if (!started_) {
        started_ = true;
        SkipByteOrderMark();
    }
    *cut = false;
    if (size <= 0 || Peek() == EOF) return false;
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
            *cut = true;
        }
    }
    if (ended && kept < room) line[kept++] = '\n';
    line[kept] = '\0';
    return true;
}
