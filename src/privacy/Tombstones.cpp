#include "privacy/Tombstones.h"

#include "core/CorvanaError.h"
#include "data/Database.h"
#include "privacy/StoredMoment.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const QString kTable = QStringLiteral("Olvidados");

} // namespace

Tombstones::Tombstones(Database& database)
    : m_database(database)
{}

void Tombstones::ensureTable()
{
    if (m_database.hasTable(kTable))
        return;
    m_database.write([&] {
        QSqlQuery create(m_database.handle());
        if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Olvidados (Sal TEXT NOT NULL, "
                                        "Huella TEXT NOT NULL, Fecha TEXT NOT NULL)")))
            throw CorvanaError(m_database.describe(create.lastError()));
    });
}

QString Tombstones::fingerprint(const QString& salt, const QString& email)
{
    return QString::fromLatin1(QCryptographicHash::hash((salt + email.trimmed().toLower()).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

void Tombstones::add(const QString& email, const QDateTime& when)
{
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()),
                                          random.size() / sizeof(quint32));
    const QString salt = QString::fromLatin1(random.toHex());
    QSqlQuery insert = m_database.prepare(
        QStringLiteral("INSERT INTO Olvidados (Sal, Huella, Fecha) VALUES (?, ?, ?)"));
    insert.addBindValue(salt);
    insert.addBindValue(fingerprint(salt, email));
    insert.addBindValue(StoredMoment::text(when));
    m_database.exec(insert);
    m_count = -1;
}

void Tombstones::hold()
{
    m_held = false;
    m_count = -1;
    refresh();
    m_held = true;
}

void Tombstones::refresh()
{
    if (m_held && m_count >= 0)
        return;
    if (!m_database.hasTable(kTable)) {
        m_stones.clear();
        m_count = 0;
        return;
    }
    QSqlQuery count = m_database.prepare(QStringLiteral("SELECT COUNT(*) FROM Olvidados"));
    m_database.exec(count);
    const qint64 now = count.next() ? count.value(0).toLongLong() : 0;
    if (now == m_count)
        return;
    m_stones.clear();
    QSqlQuery rows = m_database.prepare(QStringLiteral("SELECT Sal, Huella, Fecha FROM Olvidados"));
    m_database.exec(rows);
    while (rows.next())
        m_stones.append({rows.value(0).toString(), rows.value(1).toString().toLower(),
                         StoredMoment::read(rows.value(2))});
    m_count = now;
}

std::optional<QDateTime> Tombstones::forgottenAt(const QString& email)
{
    refresh();
    std::optional<QDateTime> latest;
    for (const Stone& stone : std::as_const(m_stones)) {
        if (fingerprint(stone.salt, email) != stone.hash)
            continue;
        if (!latest || (stone.when.isValid() && stone.when > *latest))
            latest = stone.when;
    }
    return latest;
}

bool Tombstones::covers(const QString& email, const QDateTime& registeredAt)
{
    if (email.trimmed().isEmpty())
        return false;
    const std::optional<QDateTime> forgotten = forgottenAt(email);
    if (!forgotten)
        return false;
    return !registeredAt.isValid() || !forgotten->isValid() || registeredAt <= *forgotten;
}

QString Tombstones::registration() const
{
    // FechaRegistro where the database has it; an older one's rows count as
    // registered before any erasure.
    return m_database.hasColumn(QStringLiteral("Usuarios"), QStringLiteral("FechaRegistro"))
               ? QStringLiteral("FechaRegistro")
               : QStringLiteral("NULL");
}

bool Tombstones::coversPhysician(qint64 id)
{
    refresh();
    if (m_stones.isEmpty())
        return false;
    QSqlQuery row = m_database.prepare(
        QStringLiteral("SELECT Email, %1 FROM Usuarios WHERE IdUsuario = ?").arg(registration()));
    row.addBindValue(id);
    m_database.exec(row);
    return row.next() && covers(row.value(0).toString(), StoredMoment::read(row.value(1)));
}

QList<Tombstones::Row> Tombstones::rows()
{
    QList<Row> found;
    if (!m_database.hasTable(kTable))
        return found;
    QSqlQuery query =
        m_database.prepare(QStringLiteral("SELECT Sal, Huella, Fecha FROM Olvidados"));
    query.setForwardOnly(true);
    m_database.exec(query);
    while (query.next())
        found.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return found;
}

bool Tombstones::isWellFormed(const Row& row)
{
    static const QRegularExpression salt(QStringLiteral("^[0-9a-f]{16,64}$"));
    static const QRegularExpression hash(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return salt.match(row.salt).hasMatch() && hash.match(row.hash).hasMatch() &&
           StoredMoment::read(row.when).isValid();
}

bool Tombstones::keep(const Row& row)
{
    QSqlQuery known = m_database.prepare(
        QStringLiteral("SELECT 1 FROM Olvidados WHERE Sal = ? AND lower(Huella) = lower(?)"));
    known.addBindValue(row.salt);
    known.addBindValue(row.hash);
    m_database.exec(known);
    if (known.next())
        return false;
    QSqlQuery insert = m_database.prepare(
        QStringLiteral("INSERT INTO Olvidados (Sal, Huella, Fecha) VALUES (?, ?, ?)"));
    insert.addBindValue(row.salt);
    insert.addBindValue(row.hash);
    insert.addBindValue(row.when);
    m_database.exec(insert);
    m_count = -1;
    return true;
}

QList<qint64> Tombstones::coveredPhysicians(const QList<Row>& among)
{
    QList<qint64> covered;
    if (among.isEmpty())
        return covered;
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT IdUsuario, Email, %1 FROM Usuarios WHERE Email IS NOT NULL")
            .arg(registration()));
    query.setForwardOnly(true);
    m_database.exec(query);
    while (query.next()) {
        const QString email = query.value(1).toString();
        if (email.trimmed().isEmpty())
            continue;
        const QDateTime registered = StoredMoment::read(query.value(2));
        for (const Row& row : among) {
            if (fingerprint(row.salt, email) != row.hash.toLower())
                continue;
            const QDateTime when = StoredMoment::read(row.when);
            if (!registered.isValid() || !when.isValid() || registered <= when) {
                covered.append(query.value(0).toLongLong());
                break;
            }
        }
    }
    return covered;
}
