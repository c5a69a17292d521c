// Every interface of the platform, as a process's entry point hands it to the code
// that uses it: the core reaches the system only through what it was handed.
#pragma once

#include "platform/clock.h"
#include "platform/console_events.h"
#include "platform/error_texts.h"
#include "platform/event_log.h"
#include "platform/file_access.h"
#include "platform/file_system.h"
#include "platform/process_identity.h"
#include "platform/process_starter.h"
#include "platform/service_host.h"
#include "platform/service_registry.h"
#include "platform/text_encoding.h"
#include "platform/wait.h"

struct Platform {
    FileSystem& files;
    FileAccess& access;
    TextEncoding& encoding;
    ErrorTexts& errors;
    ProcessStarter& processes;
    ProcessIdentity& identity;
    Clock& clock;
    Waiter& waiter;
    EventLog& events;
    ConsoleEvents& console;
    ServiceHost& service;
    ServiceRegistry& registry;
};

// The system's own interfaces of this build: for the process's entry points only.
Platform SystemPlatform();
