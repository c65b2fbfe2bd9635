#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Database;

// What stays of a forgotten physician: rows of the table Olvidados, each a
// random salt, the SHA-256 (hex) of the salt followed by his address in
// lower case, and the moment (UTC). A salt of its own per row, so that a
// tombstone made on any kiosk or server is recognised on every other, while
// the table alone gives no address back.
class Tombstones final
{
public:
    explicit Tombstones(Database& database);

    // A tombstone as stored, to be copied to another database unchanged.
    struct Row
    {
        QString salt;
        QString hash;
        QString when;
    };

    // Creates the table when it is missing.
    void ensureTable();
    // Reads the table now, and again only after keep() or add(): for many
    // checks inside one transaction that no other writer can change.
    void hold();
    // Records that the address was forgotten now (inside the caller's write,
    // if any).
    void add(const QString& email, const QDateTime& when = QDateTime::currentDateTimeUtc());
    // The latest moment the address was forgotten; nothing when it never was.
    std::optional<QDateTime> forgottenAt(const QString& email);
    // Whether a stored physician with this address and this moment of
    // registration must go: he was forgotten, and did not register again
    // since (an old copy a kiosk forwards or an import brings back). A row
    // without a registration moment counts as old.
    bool covers(const QString& email, const QDateTime& registeredAt);
    // covers() for the stored physician with this key, by his Email and his
    // FechaRegistro where the table has that column.
    bool coversPhysician(qint64 id);

    // Every tombstone of the table.
    QList<Row> rows();
    // A salt and a fingerprint in hexadecimal, of the lengths made here, and
    // a readable moment: what another database sends is taken only so.
    static bool isWellFormed(const Row& row);
    // Stores a tombstone made elsewhere unless the table has it (the same
    // salt and fingerprint), inside the caller's write; whether it is new.
    bool keep(const Row& row);
    // The stored physicians that these tombstones cover, as covers() says.
    QList<qint64> coveredPhysicians(const QList<Row>& among);

    static QString fingerprint(const QString& salt, const QString& email);

private:
    struct Stone
    {
        QString salt;
        QString hash;
        QDateTime when;
    };
    // Reads the rows again when their number changed since the last reading.
    void refresh();
    // The column of Usuarios that holds the moment of registration.
    QString registration() const;

    Database& m_database;
    QList<Stone> m_stones;
    qint64 m_count = -1;
    bool m_held = false;
};
