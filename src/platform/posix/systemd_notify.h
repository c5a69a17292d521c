// The notify protocol of systemd: one datagram per message, sent to the socket
// that systemd names in NOTIFY_SOCKET when it starts a Type=notify service.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

constexpr char kNotifySocketVariable[] = "NOTIFY_SOCKET";

struct NotifyAddress {
    sockaddr_un socket;
    socklen_t length;
};

// Reads the value of NOTIFY_SOCKET: a path ('/' first) or an abstract socket name
// ('@' first, standing for the leading zero byte). Returns 0, or
// kNotStartedBySystemdError when value is null or empty, or the errno value that
// says why the value names no socket.
int ReadNotifyAddress(const char* value, NotifyAddress* address);

// Sends message as one datagram; 0 or the errno value of the failure.
int SendNotifyDatagram(const NotifyAddress& address, const char* message);
