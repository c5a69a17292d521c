// May include: <windows.h>. Error codes are the system's last-error values.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

uint32_t NameTooLongErrorCode() {
    return ERROR_FILENAME_EXCED_RANGE;
}

uint32_t OutOfMemoryErrorCode() {
    return ERROR_NOT_ENOUGH_MEMORY;
}

uint32_t GeneralFailureErrorCode() {
    return ERROR_GEN_FAILURE;
}

// Stands for a file that is not there; Windows reports an absent directory on the way with a
// different code, ERROR_PATH_NOT_FOUND.
uint32_t NotFoundErrorCode() {
    return ERROR_FILE_NOT_FOUND;
}

// Windows' dispatcher call fails with this code when the process was started by hand, for instance
// from a console.
uint32_t NotStartedByServiceManagerErrorCode() {
    return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
}

uint32_t InvalidDataErrorCode() {
    return ERROR_INVALID_DATA;
}

uint32_t AccessDeniedErrorCode() {
    return ERROR_ACCESS_DENIED;
}

// A share mode that refuses the access asked for, or a byte range locked by another process.
bool Win32FileSystem::HeldByAnotherProcess(uint32_t error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}
