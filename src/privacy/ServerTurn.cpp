#include "privacy/ServerTurn.h"

#include "data/ServerLock.h"

void ServerTurn::take(const Database& database)
{
    ServerLock::take(database, ServerLock::Kind::WritersTurn);
}
