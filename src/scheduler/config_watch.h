// ConfigWatch: what the worker knows of its configuration file between passes: the
// stamps of the schedule in use, the newest stamps seen and since when, and whether
// a change has settled enough to be loaded.
#pragma once

#include <cstdint>

#include "platform/file_system.h"
#include "scheduler/file_stamp.h"

struct Platform;

class ConfigWatch {
public:
    // The file is looked at through platform, which must outlive the watch.
    explicit ConfigWatch(const Platform& platform) : platform_(platform) {}
    // The file watched: path must outlive the watch.
    void UsePath(const char* path) { path_ = path; }

    const char* Path() const { return path_; }
    // Captures the stamps at now (milliseconds on the scheduler's clock), by one look
    // at the file that also tells what Settled needs; stamps that differ from the last
    // ones seen start the settling again. A failed capture changes nothing: false then.
    bool Note(int64_t now);
    // Whether the path still shows the stamps of the schedule in use, read without
    // opening the file, while no change is pending and the file is not held: what a
    // look that only makes sure no change went untold needs. False when anything
    // differs or cannot be read: Note's look is then to be taken. Changes nothing.
    bool UnchangedAtAGlance();
    // The last capture was refused because another process holds the file open
    // without sharing it: like a change that has not settled, the file is looked at
    // again at RecheckAt().
    bool Held() const { return held_; }
    // The stamps seen differ from those of the schedule in use, or none is in use.
    bool ChangePending() const { return noted_ && (!loaded_.Valid() || !seen_.SameAs(loaded_)); }
    // The change seen has settled: the same stamps for the settle period, or a last
    // change longer ago than that, and no writer holds the file open, as the last
    // Note's look tells (a writer it did not tell of is asked apart). When not, the
    // time to look again is RecheckAt().
    bool Settled(int64_t now);
    int64_t RecheckAt() const { return recheckAt_; }
    // True when the file still has the stamps seen (it did not change during a load).
    bool StillAsSeen();
    // The stamps seen are those of the schedule in use from now on.
    void TakeSeen() { loaded_.CopyFrom(seen_); }
    // Takes the stamps of the schedule in use by a capture of their own; false, with
    // its error text, when it fails.
    bool CaptureLoaded() { return loaded_.Capture(platform_, path_); }
    const FileStamp& Loaded() const { return loaded_; }
    const char* LoadedErrorText() const { return loaded_.ErrorText(); }
    uint32_t LoadedErrorCode() const { return loaded_.ErrorCode(); }
    // Since when the pending change has not settled (negative: it has, or none is pending).
    int64_t UnsettledSince() const { return unsettledSince_; }

private:
    WriterState WriterOfLook();

    const char* path_ = "";
    const Platform& platform_;
    FileStamp loaded_;
    FileStamp seen_;
    FileLook look_;  // the last Note's; cleared when it failed
    bool noted_ = false;
    bool held_ = false;
    int64_t seenSince_ = 0;
    int64_t recheckAt_ = 0;
    int64_t unsettledSince_ = -1;
};
