// The service's conversation with systemd while the dispatcher runs: where status
// reports go, which routine takes the stop control, and whether the service
// accepts that control yet. Shared by the dispatcher's thread, the service's
// thread and the status reports, under one lock.
#pragma once

#include <pthread.h>

#include "platform/service_dispatcher.h"
#include "platform/posix/systemd_notify.h"

// dispatcher is the thread that takes SIGTERM and is woken by the session.
void BeginServiceSession(const NotifyAddress& address, pthread_t dispatcher);
void EndServiceSession();

// False, with address untouched, when no session runs.
bool SessionNotifyAddress(NotifyAddress* address);
bool SetSessionControlRoutine(ServiceControlRoutine routine);

// The routine that takes a stop control now, or null: while the last status sent
// does not accept stop (or no routine is registered), the control is held, and
// the dispatcher is woken to take it again once a status that accepts it is sent.
ServiceControlRoutine TakeStopControl();
void NoteStatusSent(const ServiceStatus& status);

// The service's routine has returned; the dispatcher is woken to end.
void NoteServiceMainEnded();
bool ServiceMainEnded();
