// May include: <cerrno>. Error codes are errno values.
#include <cerrno>

#include "platform/error_codes.h"
#include "platform/posix/posix_errors.h"

// Gives callers the number for each failure they know by name: an errno value, except that a
// program not started by systemd takes one of the build's own codes.
uint32_t NameTooLongErrorCode() {
    return ENAMETOOLONG;
}

uint32_t OutOfMemoryErrorCode() {
    return ENOMEM;
}

uint32_t GeneralFailureErrorCode() {
    return EIO;
}

uint32_t NotFoundErrorCode() {
    return ENOENT;
}

uint32_t NotStartedByServiceManagerErrorCode() {
    return kNotStartedBySystemdError;
}

uint32_t InvalidDataErrorCode() {
    return EILSEQ;
}

uint32_t AccessDeniedErrorCode() {
    return EACCES;
}
