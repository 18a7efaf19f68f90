#pragma once
// Layout check for any window: every visible text shows whole at the desktop's font size.
#include <QFont>
#include <QStringList>

class QWidget;

namespace pruebas {

// Shows `ventana` offscreen and lists each visible label, check box, radio button, button or link whose text is cut (does not fit its rectangle, is clipped by a parent or covered by a control above it); empty when all fit. What a scroll area cuts counts as whole: scrolling shows it.
QStringList TextosQueNoCaben(QWidget& ventana);

// The desktop's font at `puntos` points for the windows made while it lives; the old one comes back after.
class FuenteDeEscritorio {
public:
    explicit FuenteDeEscritorio(qreal puntos);
    ~FuenteDeEscritorio();
    FuenteDeEscritorio(const FuenteDeEscritorio&) = delete;
    FuenteDeEscritorio& operator=(const FuenteDeEscritorio&) = delete;

private:
    QFont anterior_;
};

}  // namespace pruebas
