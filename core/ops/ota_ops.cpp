// verifyOtaArtifact: the signature check of a downloaded update package.

#include "abi/operation_registry.h"
#include "ota/ota_artifact_verifier.h"

using vesko::wire::Reader;
using vesko::wire::Writer;

// Reads a file path, a hash and a signature as texts, in that order, and hands them to the
// artifact verifier; the reply has no fields.
VESKO_CORE_OPERATIONS(ota)
{
    ops.add(vesko::wire::Op::verifyOtaArtifact, [](Reader& in, Writer&) {
        const QString filePath = in.readText();
        const QString sha256Hex = in.readText();
        const QString signatureBase64 = in.readText();
        vesko::ota::OtaArtifactVerifier::trusted().verify(filePath, sha256Hex, signatureBase64);
    });
}
