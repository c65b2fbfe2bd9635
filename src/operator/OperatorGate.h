#pragma once

#include <QObject>
#include <QString>

#include <functional>

// What became of a code typed at the gate.
enum class CodeVerdict
{
    Accepted,
    Refused,
    // Refused unchecked: too many wrong codes in a row, the pause runs.
    Paused
};

// The gate before the operator's dialogs: the code typed is checked against
// the hash of a CONF.INI, read afresh each time. Each wrong code is logged
// once (never the code); every third wrong code in a row starts a pause,
// twice as long each time, in which no code is checked. The right code
// clears the count. One gate lives as long as the main window, so that
// closing the dialog does not clear the count.
class OperatorGate final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAttemptsBeforePause = 3;
    static constexpr int kFirstPauseSeconds = 30;
    static constexpr int kLongestPauseSeconds = 900;

    // A monotonic clock in milliseconds.
    using Clock = std::function<qint64()>;

    explicit OperatorGate(QString confFile, QObject* parent = nullptr);

    const QString& confFile() const { return m_confFile; }
    // Whether CONF.INI holds a code (usable or not): then the dialogs ask.
    bool codeSet() const;

    CodeVerdict check(const QString& code);
    // Seconds left of the pause; 0 when none runs.
    int pauseLeft() const;
    int wrongInARow() const { return m_wrong; }

    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    QString m_confFile;
    Clock m_clock;
    int m_wrong = 0;
    qint64 m_pausedUntil = 0;
};
