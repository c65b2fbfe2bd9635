#pragma once

#include "documents/PdfViewer.h"

#include <QApplication>
#include <QPdfDocument>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Watches for the program's document viewer: once one shows its document
// (or has failed to read it) it records "title: pages" (pages -1 when the
// document could not be read) and closes it with "Cerrar", as a visitor would.
class PdfViewerWatch final : public QObject
{
public:
    PdfViewerWatch()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &PdfViewerWatch::look);
        m_timer.start();
    }

    QStringList shown;

private:
    void look()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* viewer = qobject_cast<PdfViewer*>(window);
            if (!viewer || !viewer->isVisible())
                continue;
            const QPdfDocument::Status status = viewer->document()->status();
            if (status != QPdfDocument::Status::Ready && status != QPdfDocument::Status::Error)
                continue;
            const int pages =
                status == QPdfDocument::Status::Ready ? viewer->document()->pageCount() : -1;
            shown << viewer->title() + QStringLiteral(": ") + QString::number(pages);
            for (QPushButton* button : viewer->findChildren<QPushButton*>())
                if (button->text() == QLatin1String("Cerrar"))
                    button->click();
        }
    }

    QTimer m_timer;
};
