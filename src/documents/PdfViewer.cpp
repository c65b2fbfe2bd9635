/*
 * Shows a PDF read from a device it owns, in a frameless modal dialog laid over the parent's
 * window with a bar for paging and zooming. The view shows one page at a custom zoom factor.
 * applyZoom recomputes that factor as the current page fitted into the viewport, times m_zoom,
 * when the document becomes ready, the page changes, the zoom steps or the viewport is resized.
 * updateControls then refreshes the page label, enables each button by page count, page and zoom
 * limits, and emits viewChanged.
 */
#include "documents/PdfViewer.h"

#include "controls/DialogSkin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QPalette>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each step multiplies or divides m_zoom by 1.25 within 0.5 and 4.0. From 1.0 zooming in gives
// 1.25, 1.5625 and 1.953125. Zooming out gives 0.8, 0.64 and 0.512, then 0.5 once clamped.
constexpr qreal kZoomStep = 1.25;
constexpr qreal kSmallest = 0.5;
constexpr qreal kLargest = 4.0;

// The @ words are not Qt style-sheet syntax. The sheet goes through DialogSkin::styleSheet before
// setStyleSheet applies it.
const QString kSkin = QStringLiteral(R"(
PdfViewer { background: @paper; }
#pdfBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @paper, stop:1 @paperEnd);
    border-bottom: 1px solid @line;
}
#pdfTitle { color: @accent; font-weight: bold; }
#pdfPage { color: @ink; padding: 0 12px; }
QPdfView { background: @band; border: none; }
QPushButton {
    min-width: 44px;
    min-height: 34px;
    padding: 0 14px;
    border-radius: 6px;
    border: 1px solid @accent;
    background: @white;
    color: @accent;
    font-weight: bold;
}
QPushButton:hover { background: @tint; }
QPushButton:pressed { background: @tintPressed; }
QPushButton:disabled { color: @accentDisabled; border-color: @accentDisabled; }
QPushButton:focus { outline: none; }
)");

QPushButton* barButton(const QString& caption, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setAccessibleName(accessibleName);
    // Buttons that never take keyboard focus and are never auto-default cannot be pressed by Enter
    // inside the dialog.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

} // namespace

PdfViewer::PdfViewer(std::unique_ptr<QIODevice> device, const QString& title, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , m_device(std::move(device))
    , m_document(new QPdfDocument(this))
    , m_view(new QPdfView(this))
    , m_title(new QLabel(title, this))
    , m_pageLabel(new QLabel(this))
    , m_previous(barButton(QStringLiteral("Anterior"), QStringLiteral("Página anterior"), this))
    , m_next(barButton(QStringLiteral("Siguiente"), QStringLiteral("Página siguiente"), this))
    , m_smaller(barButton(QStringLiteral("−"), QStringLiteral("Reducir"), this))
    , m_larger(barButton(QStringLiteral("+"), QStringLiteral("Ampliar"), this))
    , m_close(barButton(QStringLiteral("Cerrar"), QStringLiteral("Cerrar"), this))
{
    setObjectName(QStringLiteral("PdfViewer"));
    setModal(true);
    setStyleSheet(DialogSkin::styleSheet(kSkin));
    // Nothing to print, save or copy: no menu of any kind.
    setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_title->setObjectName(QStringLiteral("pdfTitle"));
    m_pageLabel->setObjectName(QStringLiteral("pdfPage"));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pdfBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(m_title, 1);
    row->addWidget(m_previous);
    row->addWidget(m_pageLabel);
    row->addWidget(m_next);
    row->addSpacing(16);
    row->addWidget(m_smaller);
    row->addWidget(m_larger);
    row->addSpacing(16);
    row->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    // The page fits the view whenever the view changes size.
    m_view->viewport()->installEventFilter(this);
    // Around the page, the skin's rule colour (the view paints it as Dark).
    QPalette around = m_view->palette();
    around.setColor(QPalette::Dark, QColor(0xDC, 0xE3, 0xF0));
    m_view->setPalette(around);
    m_view->setPageMode(QPdfView::PageMode::SinglePage);
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setDocument(m_document);

    connect(m_previous, &QPushButton::clicked, this, &PdfViewer::previousPage);
    connect(m_next, &QPushButton::clicked, this, &PdfViewer::nextPage);
    connect(m_smaller, &QPushButton::clicked, this, &PdfViewer::zoomOut);
    connect(m_larger, &QPushButton::clicked, this, &PdfViewer::zoomIn);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_document, &QPdfDocument::statusChanged, this, [this] {
        applyZoom();
        updateControls();
    });
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &PdfViewer::updateControls);

    // Over the whole presentation, like a screen of its own.
    if (QWidget* top = parentWidget())
        setGeometry(top->geometry());
    else
        resize(1024, 768);
    updateControls();
    // Loading comes after every connection, so the change of status to Ready reaches the first
    // applyZoom and updateControls.
    m_document->load(m_device.get());
}

// The device is a member and is destroyed before the dialog's children. The document is therefore
// detached and closed here, while the device still exists.
PdfViewer::~PdfViewer()
{
    // The document reads from the device until it is closed.
    m_view->setDocument(nullptr);
    m_document->close();
}

QString PdfViewer::title() const
{
    return m_title->text();
}

int PdfViewer::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void PdfViewer::showPage(int page)
{
    // Out-of-range pages and the page already shown are ignored, so nextPage on the last page does
    // nothing.
    if (page < 0 || page >= m_document->pageCount() || page == currentPage())
        return;
    // The jump keeps the present factor, and applyZoom then refits it because the new page may
    // have another size.
    m_view->pageNavigator()->jump(page, QPointF(), m_view->zoomFactor());
    applyZoom();
    updateControls();
}

void PdfViewer::zoomIn()
{
    m_zoom = std::min(kLargest, m_zoom * kZoomStep);
    applyZoom();
    updateControls();
}

void PdfViewer::zoomOut()
{
    m_zoom = std::max(kSmallest, m_zoom / kZoomStep);
    applyZoom();
    updateControls();
}

bool PdfViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        applyZoom();
    return QDialog::eventFilter(watched, event);
}

// The view's factor: the page fitted into the view, times the visitor's zoom.
void PdfViewer::applyZoom()
{
    if (m_document->status() != QPdfDocument::Status::Ready || m_document->pageCount() == 0)
        return;
    // std::max keeps a negative page number from being passed to pagePointSize.
    const QSizeF points = m_document->pagePointSize(std::max(0, currentPage()));
    const QSize area = m_view->viewport()->size();
    if (points.isEmpty() || area.isEmpty())
        return;
    // PDF sizes are in points of 1/72 inch, so at 96 dpi one point is 1.333 pixels.
    const qreal pixelsPerPoint = m_view->logicalDpiX() / 72.0;
    // 24 pixels are kept free around the page. A 595×842-point page at 96 dpi is 793×1123 pixels.
    // In a 1000×700 viewport, fit = min(976/793.3, 676/1122.7) = min(1.23, 0.60) = 0.60, so the
    // height decides.
    const qreal fit = std::min((area.width() - 24) / (points.width() * pixelsPerPoint),
                               (area.height() - 24) / (points.height() * pixelsPerPoint));
    // A fit below 0.05, from a very small viewport, is raised to 0.05 before the visitor's zoom
    // multiplies it.
    m_view->setZoomFactor(std::max(0.05, fit) * m_zoom);
}

void PdfViewer::updateControls()
{
    const int count =
        m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
    const int page = currentPage();
    m_pageLabel->setText(count > 0 ? QStringLiteral("Página %1 de %2").arg(page + 1).arg(count)
                                   : QString());
    m_previous->setEnabled(count > 0 && page > 0);
    m_next->setEnabled(count > 0 && page + 1 < count);
    m_smaller->setEnabled(count > 0 && m_zoom > kSmallest);
    m_larger->setEnabled(count > 0 && m_zoom < kLargest);
    emit viewChanged();
}
