// May include: <sys/socket.h>, <sys/un.h>, <unistd.h>. The datagrams of the notify protocol.
#include "platform/posix/systemd_notify.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unistd.h>

#include "platform/posix/posix_errors.h"

namespace {
constexpr char kPathStart = '/';
constexpr char kAbstractStart = '@';
}  // namespace

int ReadNotifyAddress(const char* value, NotifyAddress* address) {
    if (!value || !*value) return static_cast<int>(kNotStartedBySystemdError);
    if (*value != kPathStart && *value != kAbstractStart) return EAFNOSUPPORT;
    size_t length = std::strlen(value);
    // A lone '@' has no name after the mark.
    if (*value == kAbstractStart && length < 2) return EINVAL;
    // A path keeps room for its terminating zero; an abstract name has none.
    size_t room = sizeof address->socket.sun_path - (*value == kPathStart ? 1 : 0);
    if (length > room) return ENAMETOOLONG;
    std::memset(address, 0, sizeof *address);
    address->socket.sun_family = AF_UNIX;
    std::memcpy(address->socket.sun_path, value, length);
    if (*value == kAbstractStart) address->socket.sun_path[0] = '\0';
    // The length covers only the bytes in use, since in an abstract name trailing zeros would
    // count as part of the name. "@abc" gives the offset of sun_path plus 4.
    address->length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    return 0;
}

int SendNotifyDatagram(const NotifyAddress& address, const char* message) {
    int descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return errno;
    size_t length = std::strlen(message);
    ssize_t sent;
    do {
        // With MSG_NOSIGNAL a broken connection comes back as EPIPE instead of raising SIGPIPE,
        // which by default ends the process.
        sent = sendto(descriptor, message, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address.socket),
                      address.length);
    } while (sent < 0 && errno == EINTR);
    // errno is taken before close, which may overwrite it.
    int error = sent < 0 ? errno : (static_cast<size_t>(sent) == length ? 0 : EMSGSIZE);
    close(descriptor);
    return error;
}
