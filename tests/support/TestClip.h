#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a tool that writes a clip; false when it failed or wrote nothing.
inline bool runClipTool(const QString& program, const QStringList& arguments, const QString& path)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0 && QFileInfo(path).size() > 0;
}

// A two-second clip made by ffmpeg with the codecs its arguments name, e.g.
// "-c:v msmpeg4 -c:a libmp3lame"; silent when no audio codec is named. The
// picture is an ffmpeg source, colour bars unless given.
inline bool
makeClipWith(const QString& path, const QString& codecs,
             const QString& picture = QStringLiteral("smptebars=size=176x144:rate=25:duration=2"))
{
    QStringList arguments =
        QProcess::splitCommand(QStringLiteral("-hide_banner -loglevel error -y -f lavfi"));
    arguments << QStringLiteral("-i") << picture;
    if (codecs.contains(QLatin1String("-c:a")))
        arguments << QProcess::splitCommand(
            QStringLiteral("-f lavfi -i sine=frequency=440:duration=2:sample_rate=44100 -ac 1"));
    arguments << QProcess::splitCommand(codecs) << path;
    return runClipTool(QStringLiteral("ffmpeg"), arguments, path);
}

// A two-second clip made by gst-launch-1.0: colour bars through the video
// encoder and, with sound, a tone through the audio elements (raw when
// empty), in the muxer.
inline bool makeGstClip(const QString& path, const QString& video, bool withSound,
                        const QString& audio, const QString& mux)
{
    const QString sound =
        !withSound
            ? QString()
            : QStringLiteral("audiotestsrc num-buffers=44 samplesperbuffer=2048 ! audioconvert "
                             "! audioresample ! audio/x-raw,rate=44100,channels=1 %1 "
                             "! queue ! mux. ")
                  .arg(audio);
    const QString pipeline =
        QStringLiteral("videotestsrc num-buffers=50 pattern=smpte "
                       "! video/x-raw,width=176,height=144,framerate=25/1 ! videoconvert "
                       "! %1 ! queue ! mux. %2%3 name=mux ! filesink location=%4")
            .arg(video, sound, mux, path);
    return runClipTool(QStringLiteral("gst-launch-1.0"),
                       QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline), path);
}

// A two-second clip with a test picture and a tone, in the container that the
// file name's extension names, as presentations made on Windows carry them:
// WMV (ASF), MPEG-1 (.mpg), MPEG-2 (.mpeg), AVI and MOV. Made by
// gst-launch-1.0, but a WMV by ffmpeg: GStreamer's ASF muxer writes a broken
// index once a sound track is muxed in (players find nothing to show), while
// ffmpeg writes the file as Windows Media tools do, index and 3.1 s preroll
// included. False when the tool failed.
inline bool makeClip(const QString& path, bool withSound = true)
{
    const QString kind = QFileInfo(path).suffix().toLower();
    if (kind == QLatin1String("wmv") || kind == QLatin1String("asf"))
        return makeClipWith(path, withSound ? QStringLiteral("-c:v wmv2 -c:a wmav2")
                                            : QStringLiteral("-c:v wmv2"));
    if (kind == QLatin1String("mpg") || kind == QLatin1String("mpeg")) {
        // MPEG-1 for .mpg, MPEG-2 for .mpeg, in a program stream.
        return makeGstClip(
            path, QStringLiteral("mpeg2enc format=%1").arg(kind == QLatin1String("mpg") ? 0 : 3),
            withSound, QStringLiteral("! avenc_mp2 ! mpegaudioparse"), QStringLiteral("mpegpsmux"));
    }
    if (kind == QLatin1String("avi"))
        return makeGstClip(path, QStringLiteral("avenc_mpeg4"), withSound, QString(),
                           QStringLiteral("avimux"));
    if (kind == QLatin1String("mov"))
        return makeGstClip(path, QStringLiteral("jpegenc quality=40"), withSound, QString(),
                           QStringLiteral("qtmux"));
    return false;
}

// A WMV with sound from GStreamer's ASF muxer: it opens, but its index sends
// the player past every frame.
inline bool makeAsfWithBrokenIndex(const QString& path)
{
    return makeGstClip(path, QStringLiteral("avenc_wmv2"), true, QStringLiteral("! avenc_wmav2"),
                       QStringLiteral("asfmux"));
}
