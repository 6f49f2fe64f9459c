// EnsureSession(mode): the session check with the process's connector and password keeper.
#pragma once

#include <cstdint>

// EnsureSession with the process's connector and password keeper: what the splash window, the
// data update and the feedback dialog call. False when either does not exist.
bool EnsureSession(uint8_t mode);
