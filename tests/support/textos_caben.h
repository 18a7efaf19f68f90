#pragma once
// Layout check for any window: every visible text shows whole at the desktop's font size.
#include <QFont>
#include <QStringList>

#include <functional>

class QWidget;

namespace pruebas {

// Shows `ventana` offscreen and lists each visible label, check box, radio button, button or link whose text is cut (does not fit its rectangle, is clipped by a parent or covered by a control above it); empty when all fit. What a scroll area cuts counts as whole: scrolling shows it.
QStringList TextosQueNoCaben(QWidget& ventana);
// The same for texts the program sets while the window shows (a search result, a progress line,
// a failure): the window is shown and settled first, then `mientrasSeMuestra` sets them.
QStringList TextosQueNoCaben(QWidget& ventana, const std::function<void()>& mientrasSeMuestra);

// The window itself, then each visible text or button of it, that goes past its screen's free
// area: the window grew past the screen and part of it cannot be seen. Empty when all is on it.
QStringList TextosFueraDePantalla(const QWidget& ventana);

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
