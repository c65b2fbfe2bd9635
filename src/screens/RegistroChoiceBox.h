#pragma once

#include <QComboBox>

// A drop-down list of the registration screen: choice only, no typing, with
// a black arrow on a light button drawn over the style sheet's look.
class RegistroChoiceBox final : public QComboBox
{
    Q_OBJECT

public:
    explicit RegistroChoiceBox(QWidget* parent = nullptr);

    // Replaces the entries; none is chosen afterwards.
    void setEntries(const QStringList& entries);
    QStringList entries() const;

    // The list opens as wide as its longest entry, also from a narrow box.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
