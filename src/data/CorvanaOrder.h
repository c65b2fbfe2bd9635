#pragma once

#include "core/XmlItem.h"
#include "core/XmlReader.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// One line of the reference list: its text and whether it was chosen.
struct TReferenceLine
{
    QString text;
    bool chosen = false;
};

// The current request: the reference catalogue of the menu section the
// physician is in, and the reference numbers he has chosen there.
class TCorvanaOrder final : public QObject
{
    Q_OBJECT

public:
    explicit TCorvanaOrder(QObject* owner = nullptr);
    ~TCorvanaOrder() override;

    // The chosen numbers, sorted ignoring case, without duplicates.
    const QStringList& pedido() const { return m_pedido; }

    // Adds the numbers of a comma-separated list.
    void AddReferences(const QString& text);
    // Forgets the chosen numbers; the catalogue stays.
    void ClearReferences() { m_pedido.clear(); }
    // Loads a catalogue file, then forgets the numbers chosen before. A file
    // that cannot be read or parsed throws CorvanaError and changes nothing.
    void LoadCatalogue(const QString& fileName);
    // One line per reference from number 1 up to the first missing number.
    void ListReferences(QList<TReferenceLine>& list) const;
    XmlItem FindReference(const QString& elementName, const QString& number) const;

    const XmlReader& catalogo() const { return *m_catalogo; }

    // Scratch place of the sending screen for its selection band's colour.
    QString banda;

private:
    QString referenceText(const XmlItem& item) const;

    std::unique_ptr<XmlReader> m_catalogo;
    QStringList m_pedido;
    // The file was read as Windows-1252, yet its CDATA texts are UTF-8.
    bool m_cdataNeedsUtf8 = false;
};
