#pragma once

#include <QDateTime>
#include <QList>

class Database;

// A physician withdraws his promotional consent: each of his consent
// records that ticked the communications and is not withdrawn yet gets the
// moment of withdrawal (Baja). What he ticked stays on record.
class ConsentWithdrawal final
{
public:
    // The number of records withdrawn now; 0 when none was to withdraw.
    static int withdraw(Database& database, const QList<qint64>& ids,
                        const QDateTime& when = QDateTime::currentDateTimeUtc());
};
