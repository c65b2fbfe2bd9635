/*
 * Checks typed codes with OperatorCode against CONF.INI, which is read again on every check, and
 * times pauses with m_clock, which setClock can replace.
 */
#include "operator/OperatorGate.h"

#include "operator/OperatorCode.h"
#include "operator/OperatorLog.h"

#include <QDeadlineTimer>

#include <algorithm>

OperatorGate::OperatorGate(QString confFile, QObject* parent)
    : QObject(parent)
    , m_confFile(std::move(confFile))
    , m_clock([] { return QDeadlineTimer::current().deadline(); })
{
    setObjectName(QStringLiteral("operatorGate"));
}

bool OperatorGate::codeSet() const
{
    return !OperatorCode::read(m_confFile).isEmpty();
}

int OperatorGate::pauseLeft() const
{
    const qint64 left = m_pausedUntil - m_clock();
    // Rounds up to whole seconds: 1001 ms left gives (1001 + 999) / 1000 = 2, so a running pause
    // never shows 0.
    return left > 0 ? static_cast<int>((left + 999) / 1000) : 0;
}

CodeVerdict OperatorGate::check(const QString& code)
{
    if (pauseLeft() > 0)
        return CodeVerdict::Paused;
    const QString stored = OperatorCode::read(m_confFile);
    if (!stored.isEmpty() && !OperatorCode::isHash(stored))
        qCWarning(lcOperator) << "CodigoOperador in CONF.INI is not a code hash: every code is "
                                 "refused";
    if (OperatorCode::verify(stored, code)) {
        m_wrong = 0;
        qCInfo(lcOperator) << "operator code accepted";
        return CodeVerdict::Accepted;
    }
    ++m_wrong;
    qCWarning(lcOperator) << "operator code refused; wrong codes in a row:" << m_wrong;
    if (m_wrong % kAttemptsBeforePause == 0) {
        const int round = m_wrong / kAttemptsBeforePause;
        // Round 1 waits 30 s, round 2 60 s, then 120, 240 and 480; round 6 would be 960 and is
        // capped at 900. The shift stops at 10, so it cannot overflow.
        const int seconds =
            std::min(kLongestPauseSeconds, kFirstPauseSeconds << std::min(round - 1, 10));
        m_pausedUntil = m_clock() + qint64(seconds) * 1000;
        qCWarning(lcOperator) << "no code is checked for" << seconds << "s";
    }
    return CodeVerdict::Refused;
}
