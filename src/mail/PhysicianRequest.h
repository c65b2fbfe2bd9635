#pragma once

#include <QList>
#include <QString>

// One row of the physician's orders as the mails need it.
struct TPendingOrder
{
    qint64 id = 0; // IdOrder, handed back when the order has been mailed
    QString pedido;
    bool enviado = false;
};

// A physician with his orders, in the order the database delivers them.
struct PhysicianRequest
{
    QString nombre;
    QString apellido1;
    QString apellido2;
    QString email;
    QString especialidad;
    QList<TPendingOrder> orders;

    // Nombre, Apellido1 and Apellido2 with one blank between them.
    QString fullName() const;
};
