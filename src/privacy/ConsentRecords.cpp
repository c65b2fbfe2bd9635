/*
 * Stores consent acceptances in the table Consentimientos and reads them back per physician. add
 * and forUser call ensureTable first, and it creates the table and its index once per object.
 * Writes go through Database::write, and a row is found again by the UUID in IdGlobal, which is
 * unique in the table. A physician's latest record is the one with the highest IdConsentimiento,
 * and covers compares it with the text now shown.
 */
#include "privacy/ConsentRecords.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "privacy/ConsentText.h"
#include "privacy/StoredMoment.h"

#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace {

// These columns come in the order forUser reads them by index, 0 to 8.
const QString kColumns = QStringLiteral(
    "IdConsentimiento, IdGlobal, IdUsuario, Version, Huella, Momento, Kiosco, Comunicaciones, "
    "Baja");

bool hasTable(const Database& database, const QString& name)
{
    // Compared without case, since PostgreSQL lists unquoted names in lower case.
    const QStringList tables = database.handle().tables();
    return std::any_of(tables.begin(), tables.end(), [&](const QString& table) {
        return table.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void run(const Database& database, const QString& sql)
{
    // PostgreSQL prepares no CREATE.
    QSqlQuery query(database.handle());
    if (!query.exec(sql))
        throw CorvanaError(database.describe(query.lastError()));
}

} // namespace

ConsentRecords::ConsentRecords(Database& database)
    : m_database(database)
{}

void ConsentRecords::ensureTable() const
{
    // Set only after createTable returns, so a failed creation is tried again on the next use.
    if (m_tableReady)
        return;
    createTable(m_database);
    m_tableReady = true;
}

void ConsentRecords::createTable(Database& database)
{
    // Checked outside the write, so an existing table costs no write; IF NOT EXISTS covers a table
    // that another connection made after this check.
    if (hasTable(database, QStringLiteral("Consentimientos")))
        return;
    const bool sqlite = database.engine() == DatabaseEngine::SQLite;
    database.write([&] {
        database.lockSchema();
        run(database,
            QStringLiteral("CREATE TABLE IF NOT EXISTS Consentimientos (IdConsentimiento %1, "
                           "IdGlobal TEXT NOT NULL UNIQUE, IdUsuario INTEGER NOT NULL, "
                           "Version TEXT, Huella TEXT NOT NULL, Momento TEXT NOT NULL, "
                           "Kiosco TEXT, Comunicaciones INTEGER NOT NULL DEFAULT 0, Baja TEXT)")
                .arg(sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                            : QStringLiteral("SERIAL PRIMARY KEY")));
        // The index serves forUser's lookup by IdUsuario.
        run(database, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Consentimientos_IdUsuario "
                                     "ON Consentimientos (IdUsuario)"));
    });
    qCInfo(lcPrivacy) << "created table Consentimientos";
}

ConsentRecord ConsentRecords::add(int userId, const ConsentText& text, const QString& kiosk,
                                  bool communications)
{
    // Takes the version and hash from the text, and the current time in UTC.
    return add(userId, text.version(), text.hash(), kiosk, communications,
               QDateTime::currentDateTimeUtc());
}

ConsentRecord ConsentRecords::add(int userId, const QString& version, const QString& hash,
                                  const QString& kiosk, bool communications,
                                  const QDateTime& moment)
{
    ConsentRecord record;
    // A fresh UUID lets the row be found again below, to read its auto-numbered id.
    record.idGlobal = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.userId = userId;
    record.version = version;
    record.hash = hash;
    // Stored to the second: what is read back is what was written.
    record.moment = StoredMoment::read(StoredMoment::text(moment));
    record.kiosk = kiosk;
    record.communications = communications;
    ensureTable();
    m_database.write([&] {
        QSqlQuery query = m_database.prepare(
            QStringLiteral("INSERT INTO Consentimientos (IdGlobal, IdUsuario, Version, Huella, "
                           "Momento, Kiosco, Comunicaciones) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(record.idGlobal);
        query.addBindValue(userId);
        query.addBindValue(version);
        query.addBindValue(hash);
        query.addBindValue(StoredMoment::text(record.moment));
        query.addBindValue(kiosk);
        // Stored as 1 or 0 to suit the INTEGER column on both engines.
        query.addBindValue(communications ? 1 : 0);
        m_database.exec(query);
        QSqlQuery key = m_database.prepare(
            QStringLiteral("SELECT IdConsentimiento FROM Consentimientos WHERE IdGlobal = ?"));
        key.addBindValue(record.idGlobal);
        m_database.exec(key);
        // When no row is found, the record keeps id 0.
        if (key.next())
            record.id = key.value(0).toLongLong();
    });
    qCInfo(lcPrivacy).noquote() << "consent recorded: version" << version << "communications"
                                << communications;
    return record;
}

QList<ConsentRecord> ConsentRecords::forUser(int userId) const
{
    ensureTable();
    QSqlQuery query =
        m_database.prepare(QStringLiteral("SELECT %1 FROM Consentimientos WHERE IdUsuario = ? "
                                          "ORDER BY IdConsentimiento")
                               .arg(kColumns));
    query.addBindValue(userId);
    m_database.exec(query);
    QList<ConsentRecord> records;
    while (query.next()) {
        ConsentRecord record;
        record.id = query.value(0).toLongLong();
        record.idGlobal = query.value(1).toString();
        record.userId = query.value(2).toInt();
        record.version = query.value(3).toString();
        record.hash = query.value(4).toString();
        record.moment = StoredMoment::read(query.value(5));
        record.kiosk = query.value(6).toString();
        record.communications = query.value(7).toInt() != 0;
        // add never sets Baja, so a fresh record has no withdrawal stored.
        record.withdrawn = StoredMoment::read(query.value(8));
        records.append(record);
    }
    return records;
}

std::optional<ConsentRecord> ConsentRecords::latest(int userId) const
{
    const QList<ConsentRecord> records = forUser(userId);
    if (records.isEmpty())
        return std::nullopt;
    // Records come oldest first, so the last one is the most recent acceptance.
    return records.last();
}

bool ConsentRecords::covers(const std::optional<ConsentRecord>& record, const ConsentText& text)
{
    // No record covers nothing, and a new version or a changed text hash calls for a new
    // acceptance.
    return record && record->version == text.version() && record->hash == text.hash();
}
