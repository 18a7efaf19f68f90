#pragma once
// A label that reacts to a click: link labels and clickable picture boxes.
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

class EtiquetaClic : public QLabel {
    Q_OBJECT
public:
    explicit EtiquetaClic(QWidget* padre = nullptr) : QLabel(padre) {}
    // Blue and underlined, with the hand cursor.
    void ComoEnlace() {
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        setPalette(p);
        setCursor(Qt::PointingHandCursor);
    }
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
        QLabel::mouseReleaseEvent(e);
    }
};

// A clickable picture box of a given size. The picture is drawn from its top-left corner as it
// comes and cut to the box, as in a picture box; when the window has less room the box shrinks
// down to half its size and the picture is scaled down with it.
class ImagenClic : public EtiquetaClic {
    Q_OBJECT
public:
    ImagenClic(const QSize& normal, QWidget* padre = nullptr) : EtiquetaClic(padre), normal_(normal) {
        setMinimumSize(normal / 2);
        setMaximumSize(normal);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Whatever the picture's size: a larger one never stretches the window.
    QSize sizeHint() const override { return normal_; }
    QSize minimumSizeHint() const override { return normal_ / 2; }

protected:
    void paintEvent(QPaintEvent* e) override {
        const QPixmap imagen = pixmap();
        const qreal escala = std::min(qreal(width()) / normal_.width(), qreal(height()) / normal_.height());
        if (imagen.isNull() || escala >= 1) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(escala, escala);
        p.drawPixmap(0, 0, imagen);
    }

private:
    QSize normal_;
};
