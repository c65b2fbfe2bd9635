/*
 * Exercises the background event writer and the event store against a scratch database. Events
 * queued with add are written together on flush or when the writer is stopped or destroyed. The
 * stored rows are read back through EventStore to check their count, their fields and the SHA-256
 * of the movie file. Purge is checked separately, with a fixed clock passed in.
 */
#include "analytics/EventStore.h"
#include "analytics/EventWriter.h"
#include "data/Database.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>

namespace {

// Each call draws a fresh random id, so two calls never collide. All other fields are fixed except
// the timestamp and the optional movie path.
AnalyticsEvent made(const QString& when, const QString& file = {})
{
    AnalyticsEvent e;
    e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.visitId = QStringLiteral("11111111-2222-3333-4444-555555555555");
    e.stand = QStringLiteral("Puesto A");
    e.when = when;
    e.kind = QStringLiteral("pelicula");
    e.name = QStringLiteral("SECCION1");
    e.file = file;
    e.durationMs = 4200;
    return e;
}

} // namespace

// Events reach the database in batches, from the writer's own thread.
class TestEventWriter final : public QObject
{
    Q_OBJECT

private slots:
    void writesBatchesWithTheContentsHash();
    void stopWritesWhatIsQueued();
    void purgeErasesOlderEvents();
};

void TestEventWriter::writesBatchesWithTheContentsHash()
{
    TestDatabase db;
    QVERIFY(db.isValid());
    // Without a folder the path stays empty, no movie file is written, and the hash check at the
    // end is skipped.
    const QString movie =
        db.folder().isEmpty() ? QString() : db.folder() + QStringLiteral("/m.swf");
    QByteArray bytes("FWS movie bytes");
    if (!movie.isEmpty()) {
        QFile file(movie);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    EventWriter writer(db.connectionString(), 3600000);
    QSignalSpy written(&writer, &EventWriter::written);
    writer.start();
    const AnalyticsEvent first = made(QStringLiteral("2026-05-01 10:00:00"), movie);
    // The first of these 250 calls enqueues `first` and the other 249 enqueue fresh events. With
    // the repeat below, the writer sees 251 adds in all.
    for (int i = 0; i < 250; ++i)
        writer.add(i == 0 ? first : made(QStringLiteral("2026-05-01 10:00:01"), movie));
    writer.add(first); // the same event twice is kept once
    writer.flush();
    QVERIFY(written.wait());
    // The signal reports 251, which counts every add including the repeat. The table read below
    // holds 250 rows, so the repeated id is counted but stored only once.
    QCOMPARE(written.first().first().toInt(), 251);
    writer.stop();

    Database database;
    database.setConnectionString(db.connectionString());
    database.open();
    const QList<AnalyticsEvent> stored = EventStore(database).all();
    QCOMPARE(stored.size(), 250);
    // This relies on all() listing `first` first: it is the only event stamped one second before
    // the other 249.
    QCOMPARE(stored.first().id, first.id);
    QCOMPARE(stored.first().durationMs, qint64(4200));
    if (!movie.isEmpty())
        QCOMPARE(stored.first().sha256,
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

void TestEventWriter::stopWritesWhatIsQueued()
{
    TestDatabase db;
    QVERIFY(db.isValid());
    {
        EventWriter writer(db.connectionString(), 3600000);
        writer.start();
        writer.add(made(QStringLiteral("2026-05-01 10:00:00")));
        writer.add(made(QStringLiteral("2026-05-01 10:00:02")));
        // Destroyed without a flush: it writes at exit.
    }
    // The connection is opened only after the block, so the writer has been destroyed, and has
    // written, before the rows are counted.
    Database database;
    database.setConnectionString(db.connectionString());
    database.open();
    QCOMPARE(EventStore(database).all().size(), 2);
}

void TestEventWriter::purgeErasesOlderEvents()
{
    TestDatabase db;
    QVERIFY(db.isValid());
    Database database;
    database.setConnectionString(db.connectionString());
    database.open();
    EventStore store(database);
    store.ensureTable();
    // The clock is passed explicitly, so the purge cutoff does not depend on when the test runs.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    store.store({made(QStringLiteral("2024-06-01 11:59:59")),
                 made(QStringLiteral("2024-06-01 12:00:00")),
                 made(QStringLiteral("2026-05-31 09:00:00"))});
    // With 730 days back from now, the first event is one second older than the cutoff and the
    // second is exactly on it. Only one row goes: an event at the cutoff is kept.
    QCOMPARE(store.purge(730, now), 1);
    QCOMPARE(store.all().size(), 2);
}

// There is no GUI application. The moc include below gives the slot-based test class its
// meta-object.
QTEST_GUILESS_MAIN(TestEventWriter)
#include "tst_eventwriter.moc"
