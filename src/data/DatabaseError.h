#pragma once

#include <QSqlError>
#include <QString>

// What a failed database operation means for the user, told apart by the
// server's SQLSTATE (PostgreSQL) or SQLite's result code, and its texts
// without the server's DETAIL lines, which can hold a physician's data.
class DatabaseError final
{
public:
    enum class Kind
    {
        ConnectionLost, // SQLSTATE class 08, 57P01 to 57P03, or a connection libpq gave up
        TimedOut,       // the server cancelled the statement (statement_timeout)
        Busy,           // another writer holds the lock, or a deadlock was broken
        DuplicateEmail, // the unique index on the physicians' e-mail
        NotADatabase,
        Other
    };

    // connectionBad: libpq reports the connection broken, for errors that
    // carry no SQLSTATE.
    DatabaseError(const QSqlError& error, bool sqlite, bool connectionBad);

    Kind kind() const { return m_kind; }
    // The first line of the server's or driver's message, without its
    // severity, DETAIL, HINT or the statement it quotes.
    QString primaryText() const { return m_primary; }
    // The whole text, for debug logging only.
    QString fullText() const { return m_full; }
    // The Spanish text for the user about the database at location.
    QString describe(const QString& location) const;

    static QString connectionLostText(const QString& location);

private:
    Kind m_kind = Kind::Other;
    QString m_primary;
    QString m_full;
};
