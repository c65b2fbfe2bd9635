#include "privacy/ServerTurn.h"

#include "data/Database.h"

namespace {

// Beside the schema's lock of data/Database: the same first key, ours second.
constexpr int kLockSpace = 0x436f7277;
constexpr int kWritersTurn = 1;

} // namespace

void ServerTurn::take(const Database& database)
{
    if (database.engine() != DatabaseEngine::PostgreSQL)
        return;
    database.run(
        QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(kLockSpace).arg(kWritersTurn));
}
