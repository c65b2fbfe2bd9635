#pragma once

#include <QString>

class Database;

// One dispatcher's claims on physicians, kept in the table EnviosEnCurso:
// a physician claimed is mailed by this dispatcher only, until it releases
// him or the claim runs out. The claim is a row, not a session lock, so it
// outlives a connection that was cut and made anew, and a dispatcher that
// died leaves claims that end by themselves. Each call is a short statement
// of its own: SQLite's write lock is never held while mails go.
class DispatchClaims final
{
public:
    explicit DispatchClaims(Database& database);

    // How long a claim holds after it was taken or renewed (10 minutes
    // unless set): longer than one mail takes to go.
    void setLifetime(int seconds) { m_lifetimeSeconds = seconds; }
    // This dispatcher's name in the table: computer, process and a random part.
    const QString& owner() const { return m_owner; }

    // True when the physician is now ours: free, run out, or ours already
    // (the claim is renewed). False when another dispatcher holds him.
    bool claim(qint64 physician);
    // Renews a claim of ours; false when he is not ours any more.
    bool renew(qint64 physician);
    void release(qint64 physician);

private:
    QString now() const;

    Database& m_database;
    QString m_owner;
    int m_lifetimeSeconds = 600;
};
