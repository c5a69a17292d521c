// May include: nothing. The NetBIOS form of a computer's name.
#include "platform/computer_name.h"

#include <cctype>

namespace {
constexpr int kNetbiosNameLength = 15;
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
