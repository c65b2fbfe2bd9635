/*
 * Checks that WritableFolder::forProgram keeps a writable program folder, and falls back to the
 * user's data folder when the program folder is read-only. isWritable must agree with the
 * permissions set for each row.
 */
#include "core/WritableFolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the program writes: beside itself, or in the user's data folder when
// its own folder is read-only (an installed package).
class TestWritableFolder final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void forProgram_data();
    void forProgram();
};

void TestWritableFolder::initTestCase()
{
    // Test mode points QStandardPaths at test-only locations, so the fallback never touches the
    // user's real data folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TestWritableFolder::forProgram_data()
{
    QTest::addColumn<QFile::Permissions>("permissions");
    QTest::addColumn<bool>("writable");
    // Both rows give everyone read and execute; they differ only in the owner's write bit.
    const QFile::Permissions readExecute = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QTest::newRow("writable: changes nothing") << (readExecute | QFile::WriteOwner) << true;
    QTest::newRow("read-only: the user's data folder") << readExecute << false;
}

void TestWritableFolder::forProgram()
{
    QFETCH(QFile::Permissions, permissions);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("corvana"));
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QFile::setPermissions(program, permissions));
    // The guard is declared after dir, so it runs first and gives back write permission before
    // QTemporaryDir deletes the folder.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    QCOMPARE(WritableFolder::isWritable(program), writable);
    // The path goes in with a trailing '/', and the chosen folder comes back with one.
    const QString chosen = WritableFolder::forProgram(program + QLatin1Char('/'));
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Corvana";
    QCOMPARE(chosen, writable ? program + QLatin1Char('/') : data + QLatin1Char('/'));
    // The fallback lies outside the temporary folder, so choosing it really moved away from the
    // program.
    QVERIFY(!data.startsWith(dir.path()));
}

QTEST_GUILESS_MAIN(TestWritableFolder)
#include "tst_writablefolder.moc"
