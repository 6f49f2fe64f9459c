#include "Session.h"

#include "KvorInet.h"
#include "PasswordKeeper.h"
#include "ServerRequests.h"

bool EnsureSession(uint8_t mode)
{
    TKvorInetConnector *connector = ServerConnector();
    TPasswordKeeper *keeper = PasswordKeeper();
    if (!connector || !keeper)
        return false;
    return EnsureSession(mode, *connector, [keeper] { return keeper->GetPassword(); });
}
