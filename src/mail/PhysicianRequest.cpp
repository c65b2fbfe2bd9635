/*
 * Joins a physician's three name parts into one display name.
 */
#include "mail/PhysicianRequest.h"

QString PhysicianRequest::fullName() const
{
    return nombre + u' ' + apellido1 + u' ' + apellido2;
}
