/*
 * Tests the two content classifiers, ContentType::forMovie and ContentType::forDocument, which
 * take a file name and its bytes and return a ContentKind. The tables show the bytes outweighing
 * the suffix: real PNG data named .jpg is still a picture, text named .png is None, and the same
 * settings text is None under every suffix tried. Each slot fetches one row and compares the
 * returned kind. No GUI is needed.
 */
#include "core/ContentType.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

// Needed for ContentKind to be a data column.
Q_DECLARE_METATYPE(ContentKind)

namespace {

// Encodes a real 4×4 PNG in memory, so the picture rows carry genuine image bytes rather than a
// hand-made header.
QByteArray png()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Settings text with sections and CRLF line ends. Every row that uses it, under any name, expects
// None.
const QByteArray kConf = "[CONEXION]\r\nProvider=QSQLITE\r\n\r\n[MAIL]\r\nHOST=smtp.example.es\r\n"
                         "Password=secreto\r\n";

} // namespace

class TestContentType final : public QObject
{
    Q_OBJECT

private slots:
    void forMovie_data();
    void forMovie();
    void forDocument_data();
    void forDocument();
};

void TestContentType::forMovie_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ContentKind>("kind");
    QTest::newRow("page") << "menu.html" << QByteArray("<!DOCTYPE html><p>Hola</p>")
                          << ContentKind::Page;
    QTest::newRow("script") << "a.js" << QByteArray("fscommand('IRA', '2');")
                            << ContentKind::Script;
    QTest::newRow("style") << "a.CSS" << QByteArray("body { margin: 0 }") << ContentKind::Style;
    QTest::newRow("picture") << "logo.png" << png() << ContentKind::Picture;
    // PNG bytes under a .jpg name still come out as Picture.
    QTest::newRow("picture with another suffix") << "logo.jpg" << png() << ContentKind::Picture;
    // The length is given because the bytes hold zeros, which would otherwise end the literal
    // early.
    QTest::newRow("flash") << "menu.swf" << QByteArray("FWS\x08\x20\x00\x00\x00", 8)
                           << ContentKind::Flash;
    QTest::newRow("compressed flash")
        << "menu.swf" << QByteArray("CWS\x0a...") << ContentKind::Flash;
    QTest::newRow("font") << "letra.woff2" << QByteArray("wOF2\x00\x01") << ContentKind::Font;
    // Here the explicit length matters most: the bytes start with a zero, so without it the array
    // would be empty.
    QTest::newRow("runtime") << "core.wasm" << QByteArray("\0asm\x01\0\0\0", 8)
                             << ContentKind::WebAssembly;
    QTest::newRow("variables") << "datos.txt" << QByteArray("nombre=Ana&edad=30")
                               << ContentKind::Data;
    // The literal is split so that the hex escape stops before the 'a', which would otherwise be
    // read as a further hex digit.
    QTest::newRow("accented variables, Windows-1252")
        << "datos.txt" << QByteArray("texto=Posolog\xed" "a") << ContentKind::Data;
    QTest::newRow("XML") << "datos.xml"
                         << QByteArray("<?xml version=\"1.0\"?><menu><item id=\"1\"/></menu>")
                         << ContentKind::Data;
    QTest::newRow("JSON") << "datos.json" << QByteArray("{\"a\": [1, 2]}") << ContentKind::Data;
    // SVG counts as Data here, not Picture.
    QTest::newRow("vector picture")
        << "x.svg" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
        << ContentKind::Data;
    // What a copy of the settings is, whatever it is called.
    QTest::newRow("settings as an INI") << "CONF - copia.INI" << kConf << ContentKind::None;
    QTest::newRow("settings as text") << "conf.txt" << kConf << ContentKind::None;
    QTest::newRow("settings as a page") << "conf.html" << kConf << ContentKind::None;
    QTest::newRow("settings as a script") << "conf.js" << kConf << ContentKind::None;
    QTest::newRow("settings as XML") << "conf.xml" << kConf << ContentKind::None;
    QTest::newRow("settings as JSON") << "conf.json" << kConf << ContentKind::None;
    QTest::newRow("settings as a picture") << "conf.png" << kConf << ContentKind::None;
    QTest::newRow("settings as a sound") << "conf.mp3" << kConf << ContentKind::None;
    QTest::newRow("settings as a font") << "conf.ttf" << kConf << ContentKind::None;
    QTest::newRow("settings as Flash") << "conf.swf" << kConf << ContentKind::None;
    // One section line among variables is enough to make the text None.
    QTest::newRow("one section line in variables")
        << "datos.txt" << QByteArray("a=1\n[MAIL]\nb=2") << ContentKind::None;
    // Explicit lengths again keep the zero bytes; these bytes give None under .txt, .mp3 and .db
    // alike.
    QTest::newRow("database as text")
        << "base.txt" << QByteArray("SQLite format 3\0\x10\0", 18) << ContentKind::None;
    QTest::newRow("database as a sound")
        << "base.mp3" << QByteArray("SQLite format 3\0\x10\0\x01\x01", 20) << ContentKind::None;
    QTest::newRow("text as a picture") << "x.png" << QByteArray("hola") << ContentKind::None;
    // Only well-formed XML counts as Data; this one closes <a> before <b>.
    QTest::newRow("malformed XML") << "x.xml" << QByteArray("<a><b></a>") << ContentKind::None;
    // A name with no suffix at all gives None.
    QTest::newRow("no suffix") << "LEEME" << QByteArray("hola") << ContentKind::None;
    QTest::newRow("a program's kind")
        << "x.desktop" << QByteArray("[Desktop Entry]") << ContentKind::None;
    QTest::newRow("a database") << "orders.db" << QByteArray("SQLite format 3\0", 16)
                                << ContentKind::None;
}

void TestContentType::forMovie()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(ContentKind, kind);
    QCOMPARE(ContentType::forMovie(name, content), kind);
}

void TestContentType::forDocument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ContentKind>("kind");
    QTest::newRow("PDF") << "ficha.PDF" << QByteArray("%PDF-1.4\n%\xe2\xe3\n") << ContentKind::Pdf;
    // A .pdf name is not enough: the settings text still gives None.
    QTest::newRow("settings named PDF") << "x.pdf" << kConf << ContentKind::None;
    QTest::newRow("page") << "x.html" << QByteArray("<html></html>") << ContentKind::Page;
    QTest::newRow("picture") << "x.png" << png() << ContentKind::Picture;
    // Length 6 keeps the final zero byte.
    QTest::newRow("Word") << "x.docx" << QByteArray("PK\x03\x04\x14\0", 6) << ContentKind::Office;
    QTest::newRow("old Word") << "x.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
                              << ContentKind::Office;
    // As with PDF, an Office suffix needs matching content.
    QTest::newRow("settings named Word") << "x.doc" << kConf << ContentKind::None;
    // Rich text counts as Office.
    QTest::newRow("rich text") << "x.rtf" << QByteArray("{\\rtf1\\ansi hola}")
                               << ContentKind::Office;
    QTest::newRow("a launcher") << "x.desktop" << QByteArray("[Desktop Entry]\nExec=sh")
                                << ContentKind::None;
    // Launchers and shell scripts give None for documents as well.
    QTest::newRow("a script") << "x.sh" << QByteArray("#!/bin/sh\n") << ContentKind::None;
}

void TestContentType::forDocument()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(ContentKind, kind);
    QCOMPARE(ContentType::forDocument(name, content), kind);
}

QTEST_GUILESS_MAIN(TestContentType)
#include "tst_contenttype.moc"
