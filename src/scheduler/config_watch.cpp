#include "scheduler/config_watch.h"

#include "platform/file_system.h"
#include "scheduler/worker_messages.h"

bool ConfigWatch::Note(int64_t now) {
    FileStamp captured;
    held_ = false;
    if (!captured.Capture(path_)) {
        held_ = CurrentFileSystem().HeldByAnotherProcess(captured.ErrorCode());
        if (held_) recheckAt_ = now + kSettleMilliseconds;
        return false;
    }
    if (!noted_ || !captured.SameAs(seen_)) {
        seen_.CopyFrom(captured);
        seenSince_ = now;
        noted_ = true;
    }
    if (!ChangePending()) unsettledSince_ = -1;
    return true;
}

// A writer that pauses longer than the settle period still holds the file open;
// one that closes it between its parts is beyond any reader.
bool ConfigWatch::Settled(int64_t now) {
    FileSystem& settling = CurrentFileSystem();
    int64_t age = 0;
    bool quiet = now - seenSince_ >= kSettleMilliseconds ||
                 (settling.MillisecondsSinceChange(path_, &age) && age >= kSettleMilliseconds);
    if (quiet && settling.WriterOf(path_) != WriterState::kHeld) {
        unsettledSince_ = -1;
        return true;
    }
    recheckAt_ = quiet ? now + kSettleMilliseconds : seenSince_ + kSettleMilliseconds;
    if (unsettledSince_ < 0) unsettledSince_ = now;
    return false;
}

bool ConfigWatch::StillAsSeen() {
    FileStamp now;
    return now.Capture(path_) && now.SameAs(seen_);
}
