// The time a stand trusts for expiry, with its clock set back and forth.

#include "fleet/FleetManifest.h"
#include "fleet/TrustedClock.h"

#include <QTemporaryDir>
#include <QTest>

class tst_TrustedClock final : public QObject
{
    Q_OBJECT

private slots:
    void clockSetBackKeepsExpiredMaterialAway()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("hora"));
        QDateTime clock(QDate(2026, 4, 2), QTime(10, 0), Qt::UTC);
        FleetManifest manifest;
        manifest.firstDay = QDate(2026, 3, 1);
        manifest.lastDay = QDate(2026, 3, 31);
        {
            TrustedClock trusted(mark, [&] { return clock; });
            QVERIFY(trusted.tick());
            QVERIFY(!manifest.validOn(trusted.today()));
        }
        // The clock set back a week, and the program started again, offline.
        clock = QDateTime(QDate(2026, 3, 26), QTime(10, 0), Qt::UTC);
        TrustedClock trusted(mark, [&] { return clock; });
        QCOMPARE(trusted.now(), QDateTime(QDate(2026, 4, 2), QTime(10, 0), Qt::UTC));
        QVERIFY(!manifest.validOn(trusted.today()));
        QVERIFY(trusted.tick());
        QCOMPARE(trusted.mark(), QDateTime(QDate(2026, 4, 2), QTime(10, 0), Qt::UTC));
        // The clock going on past the mark is trusted again.
        clock = QDateTime(QDate(2026, 4, 3), QTime(9, 0), Qt::UTC);
        QCOMPARE(trusted.now(), clock);
    }

    void serverTimeReplacesAMarkAhead()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("hora"));
        // A clock that ran a year ahead left its mark, then was set right.
        QDateTime clock(QDate(2027, 3, 10), QTime(8, 0), Qt::UTC);
        TrustedClock trusted(mark, [&] { return clock; });
        trusted.tick();
        clock = QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC);
        QCOMPARE(trusted.now().date(), QDate(2027, 3, 10));
        QVERIFY(trusted.setServerTime(QDateTime(QDate(2026, 3, 10), QTime(8, 1), Qt::UTC)));
        QCOMPARE(TrustedClock(mark, [&] { return clock; }).now(),
                 QDateTime(QDate(2026, 3, 10), QTime(8, 1), Qt::UTC));
    }

    void unreadableMarkIsNoMark()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("hora"));
        QFile file(mark);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no es una hora");
        file.close();
        const QDateTime clock(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        TrustedClock trusted(mark, [&] { return clock; });
        QCOMPARE(trusted.now(), clock);
        QVERIFY(trusted.tick());
        QCOMPARE(TrustedClock(mark, [&] { return clock; }).mark(), clock);
    }
};

QTEST_GUILESS_MAIN(tst_TrustedClock)
#include "tst_trustedclock.moc"
