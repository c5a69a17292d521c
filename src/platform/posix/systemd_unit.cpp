// May include: nothing of the system's. Unit names, the unit directory and unit texts.
//
// In a unit file systemd expands '%' specifiers everywhere ("%%" is a percent
// sign), substitutes "$NAME" in the arguments but not in the program's path
// ("$$" is a dollar sign), and reads C escapes inside double quotes. The
// program's path may hold no quote, backslash or control character at all.
#include "platform/posix/systemd_unit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/command_line_words.h"
#include "platform/posix/posix_errors.h"

namespace {

constexpr char kUnitSuffix[] = ".service";
constexpr int kUnitNameLimit = 256;  // systemd's limit, terminating zero included
constexpr char kUnitHead[] = "[Unit]\nDescription=";
// systemd has no delayed start: a delayed service waits for the network instead.
constexpr char kDelayedOrdering[] = "\nAfter=network-online.target\nWants=network-online.target";
constexpr char kServiceHead[] = "\n\n[Service]\nType=notify\nExecStart=";
// root stands in for LocalSystem; the commands a service starts are independent
// processes that outlive its stop, so only the service's own process is stopped.
// A service ended by a signal (a fault) is started again kRestartAfterFaultSeconds
// later; one that exits with a status, as a start that fails does, stays stopped with it.
constexpr char kServiceTail[] = "\nUser=root\nKillMode=process\nRestart=on-abnormal\nRestartSec=";
constexpr char kInstallSection[] = "\n[Install]\nWantedBy=";
constexpr char kWantsSuffix[] = ".wants";
constexpr char kLoneSemicolon[] = ";";
constexpr char kEscapedSemicolon[] = "\\;";

char g_unitDirectory[kUnitPathSize] = "";
char g_packageUnitDirectory[kUnitPathSize] = "";

bool SetDirectory(const char* directory, char* setting) {
    if (!directory) {
        setting[0] = '\0';
        return true;
    }
    if (!*directory || std::strlen(directory) >= kUnitPathSize) return false;
    std::strcpy(setting, directory);
    return true;
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

bool IsUnitNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(":_.-", c);
}

// Text with a fixed capacity that remembers when something did not fit.
class UnitText {
public:
    UnitText(char* buffer, int size) : buffer_(buffer), size_(size) {
        if (size_ > 0) buffer_[0] = '\0';
    }
    void Put(char c) {
        if (used_ + 1 >= size_) {
            full_ = true;
            return;
        }
        buffer_[used_++] = c;
        buffer_[used_] = '\0';
    }
    void Put(const char* text) {
        while (*text) Put(*text++);
    }
    void PutNumber(unsigned number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u", number);
        Put(digits);
    }
    void PutHex(unsigned char c) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        Put(escape);
    }
    bool Full() const { return full_; }

private:
    char* buffer_;
    int size_;
    int used_ = 0;
    bool full_ = false;
};

bool IsProgramPath(const char* path) {
    if (*path != '/') return false;
    for (const char* p = path; *p; ++p) {
        if (IsControl(static_cast<unsigned char>(*p)) || std::strchr("\"'\\", *p)) return false;
    }
    return true;
}

void PutProgramPath(const char* path, UnitText* text) {
    text->Put('"');
    for (const char* p = path; *p; ++p) {
        if (*p == '%') text->Put('%');
        text->Put(*p);
    }
    text->Put('"');
}

void PutArgument(const char* word, UnitText* text) {
    if (std::strcmp(word, kLoneSemicolon) == 0) {
        text->Put(kEscapedSemicolon);
        return;
    }
    text->Put('"');
    for (const char* p = word; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (IsControl(c)) {
            text->PutHex(c);
            continue;
        }
        if (c == '"' || c == '\\') text->Put('\\');
        if (c == '%' || c == '$') text->Put(*p);
        text->Put(*p);
    }
    text->Put('"');
}

// A description is taken as written up to its line end, and a final backslash would join the next line.
bool PutDescription(const char* description, UnitText* text) {
    size_t length = std::strlen(description);
    if (length > 0 && description[length - 1] == '\\') return false;
    for (const char* p = description; *p; ++p) {
        if (IsControl(static_cast<unsigned char>(*p))) return false;
        if (*p == '%') text->Put('%');
        text->Put(*p);
    }
    return true;
}

}  // namespace

bool SetServiceUnitDirectory(const char* directory) {
    return SetDirectory(directory, g_unitDirectory);
}

const char* ServiceUnitDirectory() {
    return g_unitDirectory[0] ? g_unitDirectory : kDefaultUnitDirectory;
}

bool IsDefaultUnitDirectory() {
    return std::strcmp(ServiceUnitDirectory(), kDefaultUnitDirectory) == 0;
}

int UnitName(const char* name, char* unit, int size) {
    if (!*name) return EINVAL;
    for (const char* p = name; *p; ++p) {
        if (!IsUnitNameCharacter(*p)) return EINVAL;
    }
    int length = std::snprintf(unit, static_cast<size_t>(size), "%s%s", name, kUnitSuffix);
    if (length >= kUnitNameLimit) return EINVAL;
    return length < size ? 0 : ENAMETOOLONG;
}

namespace {

int UnitFileIn(const char* directory, const char* name, char* path, int size) {
    char unit[kUnitNameLimit];
    int error = UnitName(name, unit, sizeof unit);
    if (error != 0) return error;
    int length = std::snprintf(path, static_cast<size_t>(size), "%s/%s", directory, unit);
    return length < size ? 0 : ENAMETOOLONG;
}

}  // namespace

int UnitFilePath(const char* name, char* path, int size) {
    return UnitFileIn(ServiceUnitDirectory(), name, path, size);
}

bool SetPackageUnitDirectory(const char* directory) {
    return SetDirectory(directory, g_packageUnitDirectory);
}

int PackageUnitFilePath(const char* name, char* path, int size) {
    if (g_packageUnitDirectory[0]) return UnitFileIn(g_packageUnitDirectory, name, path, size);
    if (!IsDefaultUnitDirectory()) {
        if (size > 0) path[0] = '\0';
        return 0;
    }
    return UnitFileIn(kDefaultPackageUnitDirectory, name, path, size);
}

int WantsDirectoryPath(char* path, int size) {
    int length = std::snprintf(path, static_cast<size_t>(size), "%s/%s%s", ServiceUnitDirectory(), kWantedByTarget,
                               kWantsSuffix);
    return length < size ? 0 : ENAMETOOLONG;
}

int WantsLinkPath(const char* name, char* path, int size) {
    char directory[kUnitPathSize];
    int error = WantsDirectoryPath(directory, sizeof directory);
    return error != 0 ? error : UnitFileIn(directory, name, path, size);
}

int FormatUnitText(const char* description, const CommandWords& command, StartType start, char* text, int size) {
    if (command.Count() < 1 || !IsProgramPath(command.Word(0))) return static_cast<int>(kUnitProgramPathError);
    UnitText unit(text, size);
    unit.Put(kUnitHead);
    if (!PutDescription(description, &unit)) return EINVAL;
    if (start == StartType::kDelayed) unit.Put(kDelayedOrdering);
    unit.Put(kServiceHead);
    PutProgramPath(command.Word(0), &unit);
    for (int i = 1; i < command.Count(); ++i) {
        unit.Put(' ');
        PutArgument(command.Word(i), &unit);
    }
    unit.Put(kServiceTail);
    unit.PutNumber(kRestartAfterFaultSeconds);
    unit.Put('\n');
    unit.Put(kInstallSection);
    unit.Put(kWantedByTarget);
    unit.Put('\n');
    return unit.Full() ? ENAMETOOLONG : 0;
}
