#include "tests/support/textos_caben.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace pruebas {

namespace {

QString Nombre(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString Medida(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// The text of a control that shows one, or nothing for the others (pictures, boxes, frames).
QString TextoVisible(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    return {};
}

// What the control needs to show its text, against what it has.
QString FaltaDeTamano(const QWidget* w) {
    const QSize tiene = w->size();
    const auto* l = qobject_cast<const QLabel*>(w);
    if (l && l->wordWrap()) {
        // Wrapped: the longest word must fit the width and the lines the height.
        const int ancho = l->minimumSizeHint().width();
        const int alto = l->heightForWidth(tiene.width());
        if (ancho <= tiene.width() && alto <= tiene.height()) return {};
        return QStringLiteral("necesita %1 de ancho y %2 de alto, tiene %3").arg(ancho).arg(alto).arg(Medida(tiene));
    }
    const QSize necesita = w->sizeHint();
    if (necesita.width() <= tiene.width() && necesita.height() <= tiene.height()) return {};
    return QStringLiteral("necesita %1, tiene %2").arg(Medida(necesita), Medida(tiene));
}

// The viewport of a scroll area: what it cuts is reached by scrolling.
bool EsVistaDesplazable(const QWidget* w) {
    const auto* area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// A parent that cuts the control, or a visible control stacked above it at some level.
QString Tapado(const QWidget* w, const QWidget* ventana) {
    const QWidget* nivel = w;
    QRect r = w->rect();  // in nivel's own coordinates
    while (nivel != ventana && nivel->parentWidget()) {
        const QWidget* padre = nivel->parentWidget();
        r.translate(nivel->pos());
        if (EsVistaDesplazable(padre)) {
            // Out of view only until scrolled to: from here on, its part in view counts.
            r = r.intersected(padre->rect());
            if (r.isEmpty()) return {};
        } else if (!padre->rect().contains(r))
            return QStringLiteral("recortado por %1 (%2+%3,%4 fuera de %5)")
                .arg(Nombre(padre), Medida(r.size()))
                .arg(r.x())
                .arg(r.y())
                .arg(Medida(padre->size()));
        const QObjectList& hermanos = padre->children();
        for (qsizetype i = hermanos.indexOf(const_cast<QWidget*>(nivel)) + 1; i < hermanos.size(); ++i) {
            const auto* h = qobject_cast<const QWidget*>(hermanos[i]);
            if (h && !h->isWindow() && h->isVisible() && h->geometry().intersects(r))
                return QStringLiteral("tapado por ") + Nombre(h);
        }
        nivel = padre;
    }
    return {};
}

// A window that grows is resized through the platform: let each pass of layout and resize
// settle before measuring.
void Asienta(QWidget& ventana) {
    for (int pasada = 0; pasada < 3; ++pasada) {
        if (ventana.layout()) ventana.layout()->activate();
        QCoreApplication::processEvents();
    }
}

}  // namespace

QStringList TextosQueNoCaben(QWidget& ventana) { return TextosQueNoCaben(ventana, {}); }

QStringList TextosQueNoCaben(QWidget& ventana, const std::function<void()>& mientrasSeMuestra) {
    if (!ventana.isVisible()) ventana.show();
    Asienta(ventana);
    if (mientrasSeMuestra) {
        mientrasSeMuestra();
        Asienta(ventana);
    }
    QStringList problemas;
    for (const QWidget* w : ventana.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible()) continue;
        const QString texto = TextoVisible(w);
        if (texto.isEmpty()) continue;
        QString falta = FaltaDeTamano(w);
        if (falta.isEmpty()) falta = Tapado(w, &ventana);
        if (!falta.isEmpty()) problemas << QStringLiteral("%1 \"%2\": %3").arg(Nombre(w), texto, falta);
    }
    return problemas;
}

QStringList TextosFueraDePantalla(const QWidget& ventana) {
    const QScreen* pantalla = ventana.screen();
    if (!pantalla) return {QStringLiteral("sin pantalla")};
    const QRect libre = pantalla->availableGeometry();
    QStringList problemas;
    if (!libre.contains(ventana.frameGeometry()))
        problemas << QStringLiteral("la ventana: %1+%2,%3")
                         .arg(Medida(ventana.frameGeometry().size()))
                         .arg(ventana.frameGeometry().x())
                         .arg(ventana.frameGeometry().y());
    for (const QWidget* w : ventana.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible() || TextoVisible(w).isEmpty()) continue;
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (!libre.contains(r))
            problemas << QStringLiteral("%1 \"%2\": %3+%4,%5")
                             .arg(Nombre(w), TextoVisible(w), Medida(r.size()))
                             .arg(r.x())
                             .arg(r.y());
    }
    if (!problemas.isEmpty())
        problemas.prepend(QStringLiteral("fuera de %1+%2,%3:").arg(Medida(libre.size())).arg(libre.x()).arg(libre.y()));
    return problemas;
}

FuenteDeEscritorio::FuenteDeEscritorio(qreal puntos) : anterior_(QApplication::font()) {
    QFont f = anterior_;
    f.setPointSizeF(puntos);
    QApplication::setFont(f);
}

FuenteDeEscritorio::~FuenteDeEscritorio() { QApplication::setFont(anterior_); }

}  // namespace pruebas
