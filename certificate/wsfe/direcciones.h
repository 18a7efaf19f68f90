#pragma once
// The fixed service addresses of each mode (build-time settings), replaceable by tests.
#include <QString>
#include <functional>

namespace wsfe {

struct DireccionesServicio {
    QString wsaa, wsfe;
};

// Testing (homologación) or production pair.
DireccionesServicio DireccionesDelModo(bool homologacion);

// Test hook: an empty function restores the build-time settings.
void FijaDireccionesDelModo(std::function<DireccionesServicio(bool homologacion)> g);

}  // namespace wsfe
