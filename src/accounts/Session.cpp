// EnsureSession(mode): hands the process's connector and keeper to the session check.
#include "accounts/Session.h"

#include "accounts/PasswordKeeper.h"
#include "server/ServerConnector.h"
#include "server/ServerRequests.h"

bool EnsureSession(uint8_t mode)
{
    TServerConnector *connector = ServerConnector();
    TPasswordKeeper *keeper = PasswordKeeper();
    if (!connector || !keeper)
        return false;
    return EnsureSession(mode, *connector, [keeper] { return keeper->GetPassword(); });
}
