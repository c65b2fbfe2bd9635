#include "forward/ServerPhysician.h"

#include "data/UserPickerModel.h"

QString ServerPhysician::email() const
{
    const qsizetype column = UserPickerModel::Fields().indexOf(QStringLiteral("Email"));
    return column < texts.size() ? texts.at(column) : QString();
}
