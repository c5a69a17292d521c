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
constexpr char kServiceHead[] = "\n\n[Service]\nType=notify\nExecStart=";
// root stands in for LocalSystem; the commands a service starts are independent
// processes that outlive its stop, so only the service's own process is stopped.
constexpr char kServiceTail[] = "\nUser=root\nKillMode=process\n";
constexpr char kLoneSemicolon[] = ";";
constexpr char kEscapedSemicolon[] = "\\;";

char g_unitDirectory[kUnitPathSize] = "";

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
    if (!directory) {
        g_unitDirectory[0] = '\0';
        return true;
    }
    if (!*directory || std::strlen(directory) >= sizeof g_unitDirectory) return false;
    std::strcpy(g_unitDirectory, directory);
    return true;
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

int UnitFilePath(const char* name, char* path, int size) {
    char unit[kUnitNameLimit];
    int error = UnitName(name, unit, sizeof unit);
    if (error != 0) return error;
    int length = std::snprintf(path, static_cast<size_t>(size), "%s/%s", ServiceUnitDirectory(), unit);
    return length < size ? 0 : ENAMETOOLONG;
}

CommandWords::~CommandWords() {
    std::free(words_);
    std::free(line_);
}

int CommandWords::Read(const char* commandLine) {
    line_ = strdup(commandLine);
    // A line of n characters holds at most n / 2 + 1 words, then the null pointer.
    int capacity = static_cast<int>(std::strlen(commandLine) / 2 + 2);
    words_ = static_cast<char**>(std::malloc(sizeof(char*) * static_cast<size_t>(capacity)));
    if (!line_ || !words_) return ENOMEM;
    count_ = SplitCommandWords(line_, words_, capacity);
    if (count_ <= 0) {
        count_ = 0;
        return EINVAL;
    }
    return 0;
}

int FormatUnitText(const char* description, const CommandWords& command, char* text, int size) {
    if (command.Count() < 1 || !IsProgramPath(command.Word(0))) return static_cast<int>(kUnitProgramPathError);
    UnitText unit(text, size);
    unit.Put(kUnitHead);
    if (!PutDescription(description, &unit)) return EINVAL;
    unit.Put(kServiceHead);
    PutProgramPath(command.Word(0), &unit);
    for (int i = 1; i < command.Count(); ++i) {
        unit.Put(' ');
        PutArgument(command.Word(i), &unit);
    }
    unit.Put(kServiceTail);
    return unit.Full() ? ENAMETOOLONG : 0;
}
