// Unit files of systemd: the directory they are kept in, their names, and the
// text that stands for a service registration.
#pragma once

constexpr char kDefaultUnitDirectory[] = "/etc/systemd/system";
constexpr int kUnitPathSize = 4096;
constexpr int kUnitTextSize = 16384;

// Where install writes and remove deletes the service's unit; null restores the
// default. False, with the setting unchanged, when directory is empty or too long.
bool SetServiceUnitDirectory(const char* directory);
const char* ServiceUnitDirectory();
bool IsDefaultUnitDirectory();

// The unit of service name, "name.service": 0, or EINVAL for a name that no unit
// may carry, or ENAMETOOLONG.
int UnitName(const char* name, char* unit, int size);
// The unit file of service name in the unit directory: 0 or the error of UnitName.
int UnitFilePath(const char* name, char* path, int size);

// A command line read into the words a process started from it receives.
class CommandWords {
public:
    CommandWords() = default;
    ~CommandWords();
    CommandWords(const CommandWords&) = delete;
    CommandWords& operator=(const CommandWords&) = delete;

    // 0, or ENOMEM, or EINVAL when the line holds no word.
    int Read(const char* commandLine);
    int Count() const { return count_; }
    const char* Word(int i) const { return words_[i]; }

private:
    char* line_ = nullptr;
    char** words_ = nullptr;
    int count_ = 0;
};

// The unit of a service that runs command as root, demand-started: no [Install]
// section, so nothing starts it but a start request. Returns 0, or
// kUnitProgramPathError when the program's path is not one systemd accepts,
// EINVAL for a description a unit cannot hold, or ENAMETOOLONG when the text
// does not fit size.
int FormatUnitText(const char* description, const CommandWords& command, char* text, int size);
