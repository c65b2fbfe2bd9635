/*
 * Builds a multi-page PDF in memory for tests that need a real document: QPdfWriter draws through
 * a QBuffer straight into the returned byte array.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

// A real PDF of pages pages, each with its number written large across it.
inline QByteArray makeTestPdf(int pages, const QString& title = QStringLiteral("Ficha"))
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots per inch the painter's units are points, so the rectangles below fit on the A5
    // page.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(60);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        // The writer already starts on page one; only later pages need newPage().
        if (page > 1)
            writer.newPage();
        painter.fillRect(QRect(20, 20, 300, 120), Qt::darkBlue);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 200, 400, 200), Qt::AlignCenter,
                         title + QLatin1Char(' ') + QString::number(page));
    }
    painter.end();
    return bytes;
}
