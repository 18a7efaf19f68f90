// A signing module of another version: its table must not be used.
#include "certificate/wsfe/firma/api_firma.h"

namespace {
const wsfe::ApiFirma kApi{wsfe::kVersionApiFirma + 1, nullptr, nullptr, nullptr, nullptr, nullptr};
}

extern "C" __attribute__((visibility("default"))) const wsfe::ApiFirma* certificado_api_firma() { return &kApi; }
