#include "mail/PhysicianRequest.h"

QString TPhysicianRequest::fullName() const
{
    return nombre + u' ' + apellido1 + u' ' + apellido2;
}
