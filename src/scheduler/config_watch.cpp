#include "scheduler/config_watch.h"

#include "platform/platform.h"
#include "scheduler/worker_messages.h"

bool ConfigWatch::Note(int64_t now) {
    FileStamp captured;
    held_ = false;
    // While the schedule's own stamps are seen, a look that finds them again needs no
    // writer; one that finds new ones leaves it to Settled, which asks apart if need be.
    look_.writerWanted = !noted_ || ChangePending();
    if (!captured.CaptureByLook(platform_, path_, &look_)) {
        look_ = FileLook{};
        held_ = platform_.files.HeldByAnotherProcess(captured.ErrorCode());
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

bool ConfigWatch::UnchangedAtAGlance() {
    if (!noted_ || held_ || ChangePending()) return false;
    FileStamp glanced;
    return glanced.CaptureByPath(platform_, path_) && glanced.SameAs(loaded_);
}

// A writer that pauses longer than the settle period still holds the file open;
// one that closes it between its parts is beyond any reader.
bool ConfigWatch::Settled(int64_t now) {
    bool quiet = now - seenSince_ >= kSettleMilliseconds ||
                 (look_.aged && look_.millisecondsSinceChange >= kSettleMilliseconds);
    if (quiet && WriterOfLook() != WriterState::kHeld) {
        unsettledSince_ = -1;
        return true;
    }
    recheckAt_ = quiet ? now + kSettleMilliseconds : seenSince_ + kSettleMilliseconds;
    if (unsettledSince_ < 0) unsettledSince_ = now;
    return false;
}

WriterState ConfigWatch::WriterOfLook() {
    return look_.writerTold ? look_.writer : platform_.files.WriterOf(path_);
}

bool ConfigWatch::StillAsSeen() {
    FileStamp now;
    return now.Capture(platform_, path_) && now.SameAs(seen_);
}
