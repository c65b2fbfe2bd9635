#pragma once

#include <QDialog>

#include <memory>

class QIODevice;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;

// A PDF document shown inside the program, in its own skin, over the whole
// presentation: the visitor pages and zooms, and closes it with "Cerrar".
// Nothing prints, saves or opens another program. The document is read from
// the device it is given (the file already checked), never by name.
class PdfViewer final : public QDialog
{
    Q_OBJECT

public:
    PdfViewer(std::unique_ptr<QIODevice> device, const QString& title, QWidget* parent = nullptr);
    ~PdfViewer() override;

    QString title() const;
    QPdfDocument* document() const { return m_document; }
    QPdfView* view() const { return m_view; }
    // From 0.
    int currentPage() const;
    // 1 is the size that fits the page in the view.
    qreal zoom() const { return m_zoom; }

    void showPage(int page);
    void nextPage() { showPage(currentPage() + 1); }
    void previousPage() { showPage(currentPage() - 1); }
    void zoomIn();
    void zoomOut();

signals:
    // The page shown, or its zoom, changed.
    void viewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyZoom();
    void updateControls();

    std::unique_ptr<QIODevice> m_device;
    QPdfDocument* m_document;
    QPdfView* m_view;
    QLabel* m_title;
    QLabel* m_pageLabel;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_smaller;
    QPushButton* m_larger;
    QPushButton* m_close;
    qreal m_zoom = 1.0;
};
