#pragma once

#include "support/SampleCopy.h"
#include "support/TestClip.h"

#include "core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>

// A copy of the sample as a presentation made on Windows for the original
// would hold it: the settings and the catalogues written in Windows-1252
// under a UTF-8 declaration, names in other letter cases and with
// backslashes, BMP button pictures with their labels painted in and no
// captions set, and the intro as a WMV video with its sound track.
namespace windowscopy {

inline bool rewrite(const QString& path, const std::function<QString(QString)>& change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = change(TextCodec::decode(file.readAll()).text);
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(TextCodec::encode(text, TextEncoding::Windows1252)) >= 0;
}

// The sample's PNG with a label painted in, saved as a BMP.
inline bool paintedBmp(const QString& png, const QString& bmp, const QString& label)
{
    QImage picture(png);
    if (picture.isNull())
        return false;
    picture = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(picture.height() / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, label);
    painter.end();
    return picture.save(bmp, "BMP");
}

inline bool makeWindowsCopy(const QString& folder)
{
    if (!copySample(folder))
        return false;
    const QString dat = folder + QStringLiteral("/DAT/");
    // Button pictures in a folder of their own, in capitals, as BMP.
    for (const QString& screen : {QStringLiteral("envio"), QStringLiteral("registro")}) {
        const QString base = dat + QStringLiteral("interfaz/") + screen + QLatin1Char('/');
        if (!QDir().mkpath(base + QStringLiteral("BOTONES")))
            return false;
        for (const char* look : {"boton", "boton_roll", "boton_pres", "boton_des"})
            if (!paintedBmp(base + QLatin1String(look) + QStringLiteral(".png"),
                            base + QStringLiteral("BOTONES/") +
                                QString::fromLatin1(look).toUpper() + QStringLiteral(".BMP"),
                            screen == QLatin1String("envio") ? QStringLiteral("ENVIAR")
                                                             : QStringLiteral("CONTINUAR")))
                return false;
    }
    if (!makeClip(dat + QStringLiteral("interfaz/entrada/INTRO.WMV")))
        return false;

    const bool settings = rewrite(dat + QStringLiteral("SETTINGS.XML"), [](QString xml) {
        // No captions of ours: the pictures carry their labels.
        xml.remove(QRegularExpression(QStringLiteral(" Texto=\"[^\"]*\"")));
        for (const char* look : {"boton_roll", "boton_pres", "boton_des", "boton"})
            xml.replace(QStringLiteral("\"%1.png\"").arg(QLatin1String(look)),
                        QStringLiteral("\"Botones\\%1.bmp\"").arg(QLatin1String(look)));
        xml.replace(QStringLiteral("archivo=\"intro.webm\""),
                    QStringLiteral("archivo=\"Intro.wmv\""));
        xml.replace(QStringLiteral("bitmap=\"fondo.jpg\""), QStringLiteral("bitmap=\"FONDO.JPG\""));
        return xml;
    });
    if (!settings)
        return false;
    // The catalogues, re-encoded the same way.
    for (const char* section : {"opcion1", "opcion2", "opcion3"})
        if (!rewrite(dat + QStringLiteral("interfaz/") + QLatin1String(section) +
                         QStringLiteral("/xml/referencias.xml"),
                     [](QString xml) { return xml; }))
            return false;
    return true;
}

} // namespace windowscopy
