#include "data/ServerLock.h"

#include "data/Database.h"

namespace {

// "Corw": the program's own space, apart from any other user of the server.
constexpr int kLockSpace = 0x436f7277;

} // namespace

void ServerLock::take(const Database& database, Kind kind)
{
    if (database.engine() == DatabaseEngine::PostgreSQL)
        database.run(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(keys(kind)));
}

QString ServerLock::keys(Kind kind)
{
    return QStringLiteral("%1, %2").arg(kLockSpace).arg(static_cast<int>(kind));
}
