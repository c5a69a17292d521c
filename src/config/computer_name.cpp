/*
 * Upper-cases a computer's name, cut to fit the smaller of size and kComputerNameSize with its
 * closing zero; size 0 writes nothing.
 */
#include "config/computer_name.h"

#include <cctype>

#include "foundation/limits.h"

void ShapeComputerName(const char* name, char* buffer, int size) {
    int limit = size < kComputerNameSize ? size : kComputerNameSize;
    int length = 0;
    for (; name[length] != '\0' && length < limit - 1; ++length) {
        buffer[length] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[length])));
    }
    if (limit > 0) buffer[length] = '\0';
}
