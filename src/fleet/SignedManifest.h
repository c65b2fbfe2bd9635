#pragma once

#include "fleet/FleetManifest.h"

#include <QByteArray>

// A manifest's JSON text with its Ed25519 signature, as the server stores it
// and a stand fetches it. Nothing of the text is read before its signature
// has checked out.
struct SignedManifest
{
    QByteArray json;
    QByteArray signature; // 64 bytes

    static SignedManifest make(const FleetManifest& manifest, const QByteArray& secretKey);
    // The manifest when publicKey signed it; throws CorvanaError otherwise,
    // or when the signed text is not a sound manifest.
    FleetManifest open(const QByteArray& publicKey) const;
};
