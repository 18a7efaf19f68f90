#include "installer/etiqueta_partible.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace instalador {

namespace {
// Widths, in average characters, that a long text asks for and needs at least.
constexpr int kCaracteresPreferidos = 80;
constexpr int kCaracteresMinimos = 20;
// Breaking at word boundaries, the layout measures a whole word at every line it breaks: for one
// word longer than any path, the text breaks anywhere instead, so the work stays linear.
constexpr qsizetype kPalabraMasLarga = 4096;

bool TienePalabraDeMas(const QString& texto) {
    qsizetype corrida = 0;
    for (const QChar c : texto) {
        corrida = c.isSpace() ? 0 : corrida + 1;
        if (corrida > kPalabraMasLarga) return true;
    }
    return false;
}
}  // namespace

QSize EtiquetaPartible::margenes() const {
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right() + 2 * margin(), m.top() + m.bottom() + 2 * margin());
}

QSize EtiquetaPartible::dispone(int ancho, QTextLayout& disposicion) const {
    QString texto = text();
    texto.replace(u'\n', QChar::LineSeparator);
    disposicion.setText(texto);
    disposicion.setFont(font());
    QTextOption opcion(alignment() & Qt::AlignHorizontal_Mask);
    opcion.setWrapMode(TienePalabraDeMas(texto) ? QTextOption::WrapAnywhere
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    disposicion.setTextOption(opcion);
    qreal alto = 0, mayor = 0;
    disposicion.beginLayout();
    for (QTextLine linea = disposicion.createLine(); linea.isValid(); linea = disposicion.createLine()) {
        linea.setLineWidth(std::max(1, ancho));
        linea.setPosition(QPointF(0, alto));
        alto += linea.height();
        mayor = std::max(mayor, linea.naturalTextWidth());
    }
    disposicion.endLayout();
    return QSize(int(std::ceil(mayor)), int(std::ceil(alto)));
}

int EtiquetaPartible::heightForWidth(int ancho) const {
    if (!wordWrap()) return QLabel::heightForWidth(ancho);
    QTextLayout disposicion;
    return dispone(ancho - margenes().width(), disposicion).height() + margenes().height();
}

QSize EtiquetaPartible::sizeHint() const {
    const QSize qt = QLabel::sizeHint();
    const int tope = fontMetrics().averageCharWidth() * kCaracteresPreferidos;
    if (!wordWrap() || qt.width() <= tope + margenes().width()) return qt;
    QTextLayout disposicion;
    return dispone(tope, disposicion) + margenes();
}

QSize EtiquetaPartible::minimumSizeHint() const {
    const QSize qt = QLabel::minimumSizeHint();
    const int tope = fontMetrics().averageCharWidth() * kCaracteresMinimos;
    if (!wordWrap() || qt.width() <= tope + margenes().width()) return qt;
    // The widest line at that width, and the height at the width it asks for: the window's
    // layout adds the lines a narrower width takes, while taking those as the least would make
    // the window tall for nothing.
    QTextLayout disposicion;
    return QSize(dispone(tope, disposicion).width() + margenes().width(), sizeHint().height());
}

void EtiquetaPartible::paintEvent(QPaintEvent* e) {
    if (!wordWrap()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout disposicion;
    const int alto = dispone(area.width(), disposicion).height();
    int y = area.top();
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - alto) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += area.height() - alto;
    const QPalette::ColorGroup grupo =
        isEnabled() ? (isActiveWindow() ? QPalette::Active : QPalette::Inactive) : QPalette::Disabled;
    p.setPen(palette().color(grupo, foregroundRole()));
    disposicion.draw(&p, QPointF(area.left(), y));
}

}  // namespace instalador
