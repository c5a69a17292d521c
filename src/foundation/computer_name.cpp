// The NetBIOS form of a computer's name.
#include "foundation/computer_name.h"

#include <cctype>

#include "foundation/limits.h"
#include "platform/file_system.h"

namespace {
constexpr int kNetbiosNameLength = 15;
}

bool OwnComputerName(FileSystem& files, char* buffer, int size) {
    char name[kHostNameSize];
    if (!files.ComputerName(name, sizeof name, nullptr)) return false;
    ShapeComputerName(name, buffer, size);
    return true;
}

void ShapeComputerName(const char* name, char* buffer, int size) {
    if (size <= 0) return;
    int limit = size - 1 < kNetbiosNameLength ? size - 1 : kNetbiosNameLength;
    int length = 0;
    for (; name[length] != '\0' && name[length] != '.' && length < limit; ++length) {
        buffer[length] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[length])));
    }
    buffer[length] = '\0';
}
