#pragma once

#include <QProxyStyle>

// The application's hints: they appear after 100 ms.
class HintStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    HintStyle() = default;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};
