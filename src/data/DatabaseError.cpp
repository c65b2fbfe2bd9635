/*
 * Turns a failed query's QSqlError into a Kind and the Spanish text shown to the user. The
 * constructor keeps the database's own message, or the driver's when that is empty, and strips it
 * down to its first line. It then sorts the error by SQLite's result code or by PostgreSQL's
 * SQLSTATE. describe() combines the kind with the database's location, and any error left as Other
 * shows only that first line.
 */
#include "data/DatabaseError.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// SQLite result codes that the driver reports as native error codes.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteNotADatabase = 26;

int sqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Extended SQLite codes carry the primary code in the low byte, so 2067 & 0xFF gives 19
    // (constraint). A non-numeric code gives -1, which matches no constant.
    return ok ? code & 0xFF : -1;
}

QString firstLine(const QString& text)
{
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC|WARNING):\\s*"));
    static const QRegularExpression sqlState(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    // Only the first line is kept, so DETAIL and HINT lines never reach the user. For example,
    // "ERROR:  duplicate key value violates … (23505)" becomes "duplicate key value violates …".
    QString line = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    line.remove(severity);
    line.remove(sqlState);
    return line;
}

bool namesEmailIndex(const QString& text)
{
    // Only this index's name in the text marks a duplicate e-mail; any other unique violation
    // stays Other.
    return text.contains(QLatin1String("ux_usuarios_email"), Qt::CaseInsensitive);
}

} // namespace

DatabaseError::DatabaseError(const QSqlError& error, bool sqlite, bool connectionBad)
{
    m_full = error.databaseText().trimmed();
    if (m_full.isEmpty())
        m_full = error.driverText().trimmed();
    m_primary = firstLine(m_full);

    if (sqlite) {
        const int code = sqliteCode(error);
        if (code == kSqliteBusy || code == kSqliteLocked)
            m_kind = Kind::Busy;
        else if (code == kSqliteNotADatabase)
            m_kind = Kind::NotADatabase;
        else if (code == kSqliteConstraint && namesEmailIndex(m_full))
            m_kind = Kind::DuplicateEmail;
        // SQLite errors stop here, and any unmatched code stays Other. Their numeric codes would
        // never match the SQLSTATE tests below.
        return;
    }
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        m_kind = Kind::ConnectionLost;
    else if (state == QLatin1String("57014"))
        m_kind = Kind::TimedOut;
    else if (state == QLatin1String("40P01") || state == QLatin1String("40001") ||
             state == QLatin1String("55P03"))
        m_kind = Kind::Busy;
    else if (state == QLatin1String("23505") && namesEmailIndex(m_full))
        m_kind = Kind::DuplicateEmail;
    else if (state.isEmpty() && connectionBad)
        m_kind = Kind::ConnectionLost;
}

QString DatabaseError::connectionLostText(const QString& location)
{
    return QStringLiteral(
               "Se ha perdido la conexión con el servidor de base de datos «%1». No se ha "
               "guardado nada de esta operación; vuelva a intentarlo cuando el servidor esté "
               "disponible.")
        .arg(location);
}

QString DatabaseError::describe(const QString& location) const
{
    switch (m_kind) {
    case Kind::ConnectionLost:
        return connectionLostText(location);
    case Kind::TimedOut:
        return QStringLiteral("El servidor de base de datos «%1» no respondió a tiempo. No se ha "
                              "guardado nada de esta operación; vuelva a intentarlo dentro de "
                              "unos momentos.")
            .arg(location);
    case Kind::Busy:
        return QStringLiteral("La base de datos «%1» está ocupada por otro programa. Vuelva a "
                              "intentarlo dentro de unos momentos.")
            .arg(location);
    case Kind::DuplicateEmail:
        return QStringLiteral(
            "Ya hay otro médico registrado con esa dirección de correo electrónico.");
    case Kind::NotADatabase:
        return QStringLiteral("El archivo «%1» no es una base de datos.").arg(location);
    case Kind::Other:
        break;
    }
    // Other shows only the primary line, never the full text.
    return QStringLiteral("Error en la base de datos «%1»: %2").arg(location, m_primary);
}
