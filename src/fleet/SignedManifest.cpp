#include "fleet/SignedManifest.h"

#include "core/CorvanaError.h"
#include "fleet/FleetKeys.h"

SignedManifest SignedManifest::make(const FleetManifest& manifest, const QByteArray& secretKey)
{
    SignedManifest signedManifest;
    signedManifest.json = manifest.toJson();
    signedManifest.signature = FleetKeys::sign(signedManifest.json, secretKey);
    return signedManifest;
}

FleetManifest SignedManifest::open(const QByteArray& publicKey) const
{
    if (json.size() > FleetManifest::kMaxBytes || !FleetKeys::verify(json, signature, publicKey))
        throw CorvanaError(QStringLiteral("La firma del manifiesto del paquete no es de la clave "
                                          "de la empresa ([FLOTA] ClavePublica)."));
    return FleetManifest::parse(json);
}
