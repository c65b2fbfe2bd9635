#include "core/CorvanaError.h"
#include "data/Signature.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

class TestSignature final : public QObject
{
    Q_OBJECT

private slots:
    void findJpegStart_data();
    void findJpegStart();
    void storedAsBaselineColourJpeg();
    void readsBackTheSamePicture_data();
    void readsBackTheSamePicture();
    void undecodable_data();
    void undecodable();
    void nullColumnIsNoPicture();

private:
    static QImage drawn();
};

QImage TestSignature::drawn()
{
    QImage picture(200, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(10, 10, 60, 60, Qt::darkBlue);
    painter.fillRect(120, 20, 50, 40, Qt::red);
    return picture;
}

void TestSignature::findJpegStart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("at the start") << QByteArray("\xFF\xD8\xFF\xE0", 4) << qint64(0);
    QTest::newRow("78 bytes of header")
        << QByteArray(78, 'h') + QByteArray("\xFF\xD8\xFF", 3) << qint64(78);
    QTest::newRow("FF FF D8 at 10")
        << QByteArray(10, 'a') + QByteArray("\xFF\xFF\xD8\x00", 4) << qint64(11);
    QTest::newRow("FF FF FF D8") << QByteArray("\xFF\xFF\xFF\xD8", 4) << qint64(2);
    QTest::newRow("D8 alone") << QByteArray("\x00\xD8\xD8", 3) << qint64(-1);
    QTest::newRow("one byte FF") << QByteArray("\xFF", 1) << qint64(-1);
    QTest::newRow("FF last") << QByteArray("abc\xFF", 4) << qint64(-1);
    QTest::newRow("earlier pair, FF last") << QByteArray("\xFF\xD8xy\xFF", 5) << qint64(0);
    QTest::newRow("FF then other") << QByteArray("\xFF\x00\xFF\xD8", 4) << qint64(2);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("garbage") << QByteArray("no es una imagen") << qint64(-1);
}

void TestSignature::findJpegStart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, expected);
    QBuffer stream(&bytes);
    QVERIFY(stream.open(QIODevice::ReadOnly));
    stream.seek(bytes.size()); // the search starts at the beginning whatever the position
    QCOMPARE(FindJpegStart(stream), expected);
}

void TestSignature::storedAsBaselineColourJpeg()
{
    const QByteArray stored = EncodeSignature(drawn());
    QVERIFY(stored.startsWith("\xFF\xD8"));
    // A baseline frame header (SOF0) with three colour components.
    const qsizetype sof = stored.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    QVERIFY(!stored.contains("\xFF\xC2"));
    QCOMPARE(static_cast<int>(static_cast<unsigned char>(stored[sof + 9])), 3);
    // A grey picture is stored in colour too.
    const QByteArray grey = EncodeSignature(drawn().convertToFormat(QImage::Format_Grayscale8));
    QCOMPARE(static_cast<int>(static_cast<unsigned char>(grey[grey.indexOf("\xFF\xC0") + 9])), 3);
    // Quality 90: the first luminance quantizer is 16 * (200 - 2 * 90) / 100.
    const qsizetype dqt = stored.indexOf("\xFF\xDB");
    QVERIFY(dqt > 0);
    QCOMPARE(static_cast<int>(stored[dqt + 5]), 3);
}

void TestSignature::readsBackTheSamePicture_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("plain") << QByteArray();
    QTest::newRow("78 bytes of header") << QByteArray(78, '\0');
    QTest::newRow("header ending in FF") << QByteArray(10, 'x') + QByteArray("\xFF", 1);
}

void TestSignature::readsBackTheSamePicture()
{
    QFETCH(QByteArray, header);
    const QImage original = drawn();
    const QImage read = DecodeSignature(header + EncodeSignature(original));
    QCOMPARE(read.size(), original.size());
    const QImage a = original.convertToFormat(QImage::Format_RGB32);
    const QImage b = read.convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            difference += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                          std::abs(qBlue(p) - qBlue(q));
        }
    }
    // JPEG loss only: a small mean difference per channel.
    const double mean = double(difference) / (3.0 * a.width() * a.height());
    QVERIFY2(mean < 3.0, qPrintable(QString::number(mean)));
}

void TestSignature::undecodable_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("message");
    const QByteArray good = EncodeSignature(drawn());
    QTest::newRow("garbage") << QByteArray("no es una imagen") << "JPEG error #53";
    QTest::newRow("empty") << QByteArray() << "JPEG error #42";
    QTest::newRow("marker only") << QByteArray("\xFF\xD8", 2) << "JPEG error #120";
    QTest::newRow("cut short") << good.left(20) << "JPEG error #120";
}

void TestSignature::undecodable()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, message);
    try {
        DecodeSignature(stored);
        QFAIL("decoded");
    } catch (const CorvanaError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestSignature::nullColumnIsNoPicture()
{
    QVERIFY(!ReadSignature(QVariant()).has_value());
    QVERIFY(!ReadSignature(QVariant(QMetaType::fromType<QByteArray>())).has_value());
    QVERIFY(!ReadSignature(QVariant(QByteArray(""))).has_value());
    QVERIFY(ReadSignature(QVariant(EncodeSignature(drawn()))).has_value());
}

QTEST_GUILESS_MAIN(TestSignature)
#include "tst_signature.moc"
