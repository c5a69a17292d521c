// Whether a security descriptor lets Everyone, Users or Authenticated Users write.
#pragma once

// descriptor is a PSECURITY_DESCRIPTOR. A descriptor without an access list
// lets everyone do everything.
bool LetsOthersWrite(void* descriptor);
