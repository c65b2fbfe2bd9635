#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// A two-second clip with a test picture and a tone, in the container that the
// file name's extension names, as presentations made on Windows carry them:
// WMV (ASF), MPEG-1 (.mpg), MPEG-2 (.mpeg), AVI and MOV. Made by
// gst-launch-1.0; false when the pipeline failed.
inline bool makeClip(const QString& path, bool withSound = true)
{
    const QString kind = QFileInfo(path).suffix().toLower();
    QString video;
    QString audio =
        QStringLiteral("audioconvert ! audioresample ! audio/x-raw,rate=44100,channels=1");
    QString mux;
    if (kind == QLatin1String("wmv") || kind == QLatin1String("asf")) {
        video = QStringLiteral("avenc_wmv2");
        audio += QStringLiteral(" ! avenc_wmav2");
        mux = QStringLiteral("asfmux");
    } else if (kind == QLatin1String("mpg") || kind == QLatin1String("mpeg")) {
        // MPEG-1 for .mpg, MPEG-2 for .mpeg, in a program stream.
        video = QStringLiteral("mpeg2enc format=%1").arg(kind == QLatin1String("mpg") ? 0 : 3);
        audio += QStringLiteral(" ! avenc_mp2 ! mpegaudioparse");
        mux = QStringLiteral("mpegpsmux");
    } else if (kind == QLatin1String("avi")) {
        video = QStringLiteral("avenc_mpeg4");
        mux = QStringLiteral("avimux");
    } else if (kind == QLatin1String("mov")) {
        video = QStringLiteral("jpegenc quality=40");
        mux = QStringLiteral("qtmux");
    } else {
        return false;
    }
    const QString pipeline =
        QStringLiteral("videotestsrc num-buffers=50 pattern=smpte "
                       "! video/x-raw,width=176,height=144,framerate=25/1 ! videoconvert "
                       "! %1 ! queue ! mux. %2"
                       "%3 name=mux ! filesink location=%4")
            .arg(video,
                 withSound ? QStringLiteral("audiotestsrc num-buffers=44 samplesperbuffer=2048 "
                                            "! %1 ! queue ! mux. ")
                                 .arg(audio)
                           : QString(),
                 mux, path);
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
    return gst.waitForFinished(60000) && gst.exitStatus() == QProcess::NormalExit &&
           gst.exitCode() == 0 && QFileInfo(path).size() > 0;
}
