/*
 * Checks that videoFrameImage turns decoded frames into correct pictures for two codecs that
 * deliver different planar YUV layouts. For each row, makeClipWith encodes a 176 by 144 clip, red
 * on top and blue below. MediaPlayer plays the clip into a QVideoSink, and the first three valid
 * frames are kept and inspected.
 */
#include "movie/MediaPlayer.h"
#include "movie/VideoFrameImage.h"
#include "support/TestClip.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

// Frames as decoders hand them over, made pictures: a clip red in its top
// half and blue in its bottom half, played into a sink.
class TestVideoFrameImage final : public QObject
{
    Q_OBJECT

private slots:
    void decodedFrames_data();
    void decodedFrames();
};

void TestVideoFrameImage::decodedFrames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codecs");
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    // Sorenson Video comes as 4:2:2 planar frames, which Qt's own conversion
    // overruns; MPEG-4 comes as 4:2:0.
    QTest::newRow("Sorenson Video") << "intro.mov"
                                    << "-c:v svq1" << QVideoFrameFormat::Format_YUV422P;
    QTest::newRow("MPEG-4") << "intro.avi"
                            << "-c:v mpeg4" << QVideoFrameFormat::Format_YUV420P;
}

void TestVideoFrameImage::decodedFrames()
{
    QFETCH(QString, file);
    QFETCH(QString, codecs);
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(makeClipWith(path, codecs,
                         QStringLiteral("color=c=red:size=176x144:rate=25:duration=2,"
                                        "drawbox=y=72:h=72:color=blue:t=fill")));
    QVideoSink sink;
    QList<QVideoFrame> frames;
    // Keeps at most three valid frames, ignoring any that arrive later.
    connect(&sink, &QVideoSink::videoFrameChanged, this, [&frames](const QVideoFrame& frame) {
        if (frame.isValid() && frames.size() < 3)
            frames.append(frame);
    });
    MediaPlayer player;
    player.setVideoSink(&sink);
    player.setFileName(path);
    player.open();
    player.play();
    // QTRY runs the event loop while polling, so frames keep arriving during the wait of up to 10
    // s.
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 3, 10000);
    player.close();

    for (const QVideoFrame& frame : std::as_const(frames)) {
        // Checking the format first makes sure each row reaches the conversion path it names.
        QCOMPARE(frame.pixelFormat(), format);
        const QImage image = videoFrameImage(frame);
        QCOMPARE(image.size(), QSize(176, 144));
        // (88, 18) and (88, 126) lie a quarter and three quarters of 144 down the middle column,
        // away from the boundary at row 72 where colours may blend.
        const QColor top = image.pixelColor(88, 18);
        const QColor bottom = image.pixelColor(88, 126);
        // Bounds of 200 and 60 leave room for colour lost in compression.
        QVERIFY2(top.red() > 200 && top.green() < 60 && top.blue() < 60, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 200 && bottom.red() < 60 && bottom.green() < 60,
                 qPrintable(bottom.name()));
    }
}

// QTEST_MAIN builds a QApplication for the player and sink.
QTEST_MAIN(TestVideoFrameImage)
#include "tst_videoframeimage.moc"
