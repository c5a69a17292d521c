// A file system that passes every call on to another one (the system's unless
// told otherwise): a decorator overrides only the answers it changes. LookAtFile is
// the default's, made of ReadFileTimes and MillisecondsSinceChange, so that a
// decorator of those sees every look.
#pragma once

#include "platform/file_system.h"

class FileSystemDecorator : public FileSystem {
public:
    // The reference is not owned: inner must outlive this object. The default is the system's own,
    // so a replacement set with SetFileSystem is used only when passed in.
    explicit FileSystemDecorator(FileSystem& inner = SystemFileSystem()) : inner_(inner) {}

    bool ExecutablePath(char* buffer, int size, uint32_t* error) override {
        return inner_.ExecutablePath(buffer, size, error);
    }
    bool DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) override {
        return inner_.DirectoryEntryName(path, name, size, error);
    }
    bool ComputerName(char* buffer, int size, uint32_t* error) override {
        return inner_.ComputerName(buffer, size, error);
    }
    FILE* OpenLogFile(const char* path, uint32_t* error) override { return inner_.OpenLogFile(path, error); }
    bool ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) override {
        return inner_.ReadFileTimes(path, times, error);
    }
    FILE* OpenReadFile(const char* path, uint32_t* error) override { return inner_.OpenReadFile(path, error); }
    FILE* OpenScratchStream(uint32_t* error) override { return inner_.OpenScratchStream(error); }
    bool ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) override {
        return inner_.ReplaceFile(path, bytes, size, error);
    }
    bool MillisecondsSinceChange(const char* path, int64_t* milliseconds) override {
        return inner_.MillisecondsSinceChange(path, milliseconds);
    }
    WriterState WriterOf(const char* path) override { return inner_.WriterOf(path); }
    bool HeldByAnotherProcess(uint32_t error) override { return inner_.HeldByAnotherProcess(error); }
    LockOutcome TakeLock(const char* path, LockHandle* lock, uint32_t* error) override {
        return inner_.TakeLock(path, lock, error);
    }
    void ReleaseLock(LockHandle lock) override { inner_.ReleaseLock(lock); }

protected:
    FileSystem& inner_;
};
