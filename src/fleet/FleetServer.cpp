/*
 * Keeps the fleet's state in three PostgreSQL tables reached through Database: signed manifests
 * numbered by version, stand assignments with "*" as the fallback for stands that have none of
 * their own, and each stand's latest heartbeat. The constructor refuses any other engine because
 * the SQL uses PostgreSQL forms such as ON CONFLICT, FOR SHARE, LOCK TABLE and now(). On a new
 * server the tables must exist, so prepare comes before the other calls. publish, assign and
 * prepare do their work inside m_db.write.
 */
#include "fleet/FleetServer.h"

#include "core/CorvanaError.h"
#include "data/Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Manifests are as they were signed; the signature is base64.
const QString kTables[] = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS FlotaManifiestos (Version BIGINT PRIMARY KEY, "
                   "Nombre TEXT NOT NULL, Aprobacion TEXT NOT NULL, Desde DATE NOT NULL, "
                   "Hasta DATE NOT NULL, Manifiesto TEXT NOT NULL, Firma TEXT NOT NULL, "
                   "Retirado BOOLEAN NOT NULL DEFAULT FALSE, "
                   "Publicado TIMESTAMPTZ NOT NULL DEFAULT now())"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS FlotaAsignaciones (Puesto TEXT PRIMARY KEY, "
                   "Version BIGINT NOT NULL REFERENCES FlotaManifiestos (Version), "
                   "Asignado TIMESTAMPTZ NOT NULL DEFAULT now())"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS FlotaLatidos (Puesto TEXT PRIMARY KEY, "
                   "Visto TIMESTAMPTZ NOT NULL, Latido INTEGER NOT NULL, Programa TEXT, "
                   "Paquete TEXT, Version BIGINT, DiscoLibre BIGINT, Memoria BIGINT, "
                   "Activo BIGINT, Desfase BIGINT, UltimoError TEXT)"),
};

QString noVersion(qint64 version)
{
    return QStringLiteral("No hay ninguna versión %1 publicada.").arg(version);
}

} // namespace

// Besides its role in assignments, stands() leaves out this name, and assign keeps only this row
// when given no stands.
const QString FleetServer::kEveryStand = QStringLiteral("*");

FleetServer::FleetServer(Database& database)
    : m_db(database)
{
    if (m_db.engine() != DatabaseEngine::PostgreSQL)
        throw CorvanaError(QStringLiteral("La flota necesita un servidor PostgreSQL en "
                                          "[CONEXION]."));
}

void FleetServer::prepare()
{
    // When all three tables exist, no write scope is opened. When only some exist, all three
    // statements run and IF NOT EXISTS skips the ones present. They run in kTables order, which
    // creates FlotaManifiestos before the table that references it.
    if (m_db.hasTable(QStringLiteral("FlotaManifiestos")) &&
        m_db.hasTable(QStringLiteral("FlotaAsignaciones")) &&
        m_db.hasTable(QStringLiteral("FlotaLatidos")))
        return;
    m_db.write([&] {
        m_db.lockSchema();
        for (const QString& sql : kTables)
            m_db.run(sql);
    });
}

qint64 FleetServer::publish(const std::function<SignedManifest(qint64 version)>& make)
{
    qint64 version = 0;
    m_db.write([&] {
        // Publishers take turns, so no two get the same number.
        m_db.run(QStringLiteral("LOCK TABLE FlotaManifiestos IN EXCLUSIVE MODE"));
        // COALESCE makes the first version 1 on an empty table. For example, with versions 1 to 4
        // stored, the next is 5.
        QSqlQuery latest = m_db.prepare(
            QStringLiteral("SELECT COALESCE(MAX(Version), 0) + 1 FROM FlotaManifiestos"));
        m_db.exec(latest);
        // Falls back to 1 if the query returns no row.
        version = latest.next() ? latest.value(0).toLongLong() : 1;
        // make runs while the table is locked and is given the chosen number, so it can sign a
        // manifest that carries that number. If make throws, the insert is never reached.
        const SignedManifest signedManifest = make(version);
        // The signed text is parsed again, so only a well-formed manifest that carries exactly the
        // locked number is stored. Nombre, Aprobacion, Desde and Hasta are taken from this parse.
        const FleetManifest manifest = FleetManifest::parse(signedManifest.json);
        if (manifest.version != version)
            throw CorvanaError(
                QStringLiteral("El manifiesto no lleva la versión %1.").arg(version));
        QSqlQuery insert = m_db.prepare(QStringLiteral(
            "INSERT INTO FlotaManifiestos (Version, Nombre, Aprobacion, Desde, Hasta, "
            "Manifiesto, Firma) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        insert.addBindValue(version);
        insert.addBindValue(manifest.name);
        insert.addBindValue(manifest.approval);
        insert.addBindValue(manifest.firstDay);
        insert.addBindValue(manifest.lastDay);
        // Stored as the exact text that was signed, so the signature still matches when
        // assignmentFor turns it back into bytes.
        insert.addBindValue(QString::fromUtf8(signedManifest.json));
        // The signature is kept as base64 text; assignmentFor decodes it.
        insert.addBindValue(QString::fromLatin1(signedManifest.signature.toBase64()));
        m_db.exec(insert);
    });
    return version;
}

qint64 FleetServer::latestVersion()
{
    QSqlQuery query =
        m_db.prepare(QStringLiteral("SELECT COALESCE(MAX(Version), 0) FROM FlotaManifiestos"));
    m_db.exec(query);
    // 0 on an empty table.
    return query.next() ? query.value(0).toLongLong() : 0;
}

void FleetServer::assign(qint64 version, const QStringList& stands)
{
    m_db.write([&] {
        // FOR SHARE holds the manifest row until the write ends. A concurrent recall, which
        // updates that row, therefore waits and cannot retire the version between this check and
        // the assignment.
        QSqlQuery query = m_db.prepare(
            QStringLiteral("SELECT Retirado FROM FlotaManifiestos WHERE Version = ? FOR SHARE"));
        query.addBindValue(version);
        m_db.exec(query);
        if (!query.next())
            throw CorvanaError(noVersion(version));
        if (query.value(0).toBool())
            throw CorvanaError(
                QStringLiteral("La versión %1 está retirada: no se asigna.").arg(version));
        // An empty list means every stand and becomes the single name "*".
        const QStringList names = stands.isEmpty() ? QStringList{kEveryStand} : stands;
        for (const QString& stand : names) {
            if (stand.trimmed().isEmpty())
                throw CorvanaError(QStringLiteral("El nombre del puesto está vacío."));
            // An upsert: a stand that already had a version is moved to this one, and its Asignado
            // time is refreshed.
            QSqlQuery upsert = m_db.prepare(
                QStringLiteral("INSERT INTO FlotaAsignaciones (Puesto, Version) VALUES (?, ?) "
                               "ON CONFLICT (Puesto) DO UPDATE SET Version = EXCLUDED.Version, "
                               "Asignado = now()"));
            // Stored trimmed, so " A " and "A" are the same stand.
            upsert.addBindValue(stand.trimmed());
            upsert.addBindValue(version);
            m_db.exec(upsert);
        }
        // Every stand: the stands' own versions give way to it.
        if (stands.isEmpty()) {
            // Deletes each stand's own row and leaves only "*", so every stand falls back to this
            // version.
            QSqlQuery clear =
                m_db.prepare(QStringLiteral("DELETE FROM FlotaAsignaciones WHERE Puesto <> ?"));
            clear.addBindValue(kEveryStand);
            m_db.exec(clear);
        }
    });
}

void FleetServer::recall(qint64 version)
{
    // Only the flag changes. Assignments that point at this version remain, and assignmentFor
    // returns them with recalled set.
    QSqlQuery query = m_db.prepare(
        QStringLiteral("UPDATE FlotaManifiestos SET Retirado = TRUE WHERE Version = ?"));
    query.addBindValue(version);
    m_db.exec(query);
    // Version is the primary key, so one row means the version exists. Recalling a version that is
    // already recalled still matches its one row and does not throw.
    if (query.numRowsAffected() != 1)
        throw CorvanaError(noVersion(version));
}

std::optional<FleetAssignment> FleetServer::assignmentFor(const QString& stand)
{
    // Matches both the stand's own row and the "*" row. Ordering by (a.Puesto = stand) DESC puts
    // the own row first. For example, with rows A→7 and *→9, stand A gets 7 and stand B gets 9.
    QSqlQuery query = m_db.prepare(QStringLiteral(
        "SELECT m.Version, m.Manifiesto, m.Firma, m.Retirado FROM FlotaAsignaciones a "
        "JOIN FlotaManifiestos m ON m.Version = a.Version WHERE a.Puesto IN (?, ?) "
        "ORDER BY (a.Puesto = ?) DESC LIMIT 1"));
    query.addBindValue(stand);
    query.addBindValue(kEveryStand);
    // The stand is bound twice: once for IN and once for the ORDER BY comparison.
    query.addBindValue(stand);
    m_db.exec(query);
    // No row of its own and no "*" row: nothing is assigned.
    if (!query.next())
        return std::nullopt;
    FleetAssignment assignment;
    assignment.version = query.value(0).toLongLong();
    // Back to UTF-8 bytes, the same bytes that publish stored as text, so the signature can be
    // checked over them.
    assignment.manifest.json = query.value(1).toString().toUtf8();
    // fromBase64 in its default mode skips characters that are not base64 instead of reporting
    // them.
    assignment.manifest.signature = QByteArray::fromBase64(query.value(2).toString().toLatin1());
    assignment.recalled = query.value(3).toBool();
    return assignment;
}

void FleetServer::writeHeartbeat(const Heartbeat& beat)
{
    // One row per stand, replaced on each beat. Visto is the server's now(), not the stand's
    // clock, so all stands' times share one clock.
    QSqlQuery query = m_db.prepare(QStringLiteral(
        "INSERT INTO FlotaLatidos (Puesto, Visto, Latido, Programa, Paquete, Version, "
        "DiscoLibre, Memoria, Activo, Desfase, UltimoError) "
        "VALUES (?, now(), ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (Puesto) DO UPDATE SET "
        "Visto = now(), Latido = EXCLUDED.Latido, Programa = EXCLUDED.Programa, "
        "Paquete = EXCLUDED.Paquete, Version = EXCLUDED.Version, "
        "DiscoLibre = EXCLUDED.DiscoLibre, Memoria = EXCLUDED.Memoria, "
        "Activo = EXCLUDED.Activo, Desfase = EXCLUDED.Desfase, "
        "UltimoError = EXCLUDED.UltimoError"));
    query.addBindValue(beat.stand);
    query.addBindValue(beat.intervalSeconds);
    query.addBindValue(beat.programVersion);
    query.addBindValue(beat.package);
    query.addBindValue(beat.packageVersion);
    query.addBindValue(beat.freeDiskBytes);
    query.addBindValue(beat.memoryBytes);
    query.addBindValue(beat.uptimeSeconds);
    query.addBindValue(beat.clockOffsetMs);
    query.addBindValue(beat.lastError);
    m_db.exec(query);
}

QList<StandReport> FleetServer::stands()
{
    // The union lists stands that sent a heartbeat or hold their own assignment, except "*". A
    // stand that is assigned but never sent a beat gets null heartbeat columns, which the defaults
    // below fill. The manifest columns follow the version the stand reports, not the one assigned
    // to it.
    QSqlQuery query = m_db.prepare(QStringLiteral(
        "SELECT p.Puesto, l.Visto, l.Latido, l.Programa, l.Paquete, l.Version, l.DiscoLibre, "
        "l.Memoria, l.Activo, l.Desfase, l.UltimoError, m.Retirado, m.Hasta, now() "
        "FROM (SELECT Puesto FROM FlotaLatidos UNION "
        "      SELECT Puesto FROM FlotaAsignaciones WHERE Puesto <> ?) p "
        "LEFT JOIN FlotaLatidos l ON l.Puesto = p.Puesto "
        "LEFT JOIN FlotaManifiestos m ON m.Version = l.Version ORDER BY p.Puesto"));
    query.addBindValue(kEveryStand);
    m_db.exec(query);
    QList<StandReport> reports;
    while (query.next()) {
        StandReport report;
        report.heartbeat.stand = query.value(0).toString();
        report.lastSeen = query.value(1).toDateTime();
        // Null means no heartbeat yet. 60 is the same as FleetSettings' default Latido, and -1
        // below marks a number that is not known.
        report.heartbeat.intervalSeconds = query.value(2).isNull() ? 60 : query.value(2).toInt();
        report.heartbeat.programVersion = query.value(3).toString();
        report.heartbeat.package = query.value(4).toString();
        // A null packageVersion or clockOffsetMs becomes 0, because toLongLong of a null value
        // gives 0.
        report.heartbeat.packageVersion = query.value(5).toLongLong();
        report.heartbeat.freeDiskBytes = query.value(6).isNull() ? -1 : query.value(6).toLongLong();
        report.heartbeat.memoryBytes = query.value(7).isNull() ? -1 : query.value(7).toLongLong();
        report.heartbeat.uptimeSeconds = query.value(8).isNull() ? -1 : query.value(8).toLongLong();
        report.heartbeat.clockOffsetMs = query.value(9).toLongLong();
        report.heartbeat.lastError = query.value(10).toString();
        report.packageRecalled = query.value(11).toBool();
        report.packageLastDay = query.value(12).toDate();
        // now() comes from the same query, so lastSeen is compared against the server's clock
        // rather than the reader's.
        report.serverNow = query.value(13).toDateTime();
        reports.append(report);
    }
    return reports;
}

QDateTime FleetServer::serverTime()
{
    QSqlQuery query = m_db.prepare(QStringLiteral("SELECT now()"));
    m_db.exec(query);
    // An invalid QDateTime if the query returns no row.
    return query.next() ? query.value(0).toDateTime() : QDateTime();
}
