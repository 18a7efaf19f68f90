#pragma once
// A label that reacts to a click: link labels and clickable picture boxes.
#include <QLabel>
#include <QMouseEvent>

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
