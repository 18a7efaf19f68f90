#pragma once
// A word-wrapped label that also breaks a word too long for its width (a path, a name without
// blanks) anywhere, so that no text can make its window wider than the screen.
#include <QLabel>

class QTextLayout;

namespace instalador {

// For plain text. Without word wrap it is a plain QLabel. With it, lines break between words
// and, where one word does not fit, inside it; the label then asks for no more than about 80
// characters of width and needs no more than about 20 whatever the text.
class EtiquetaPartible : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int ancho) const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Lays the text out in `ancho` pixels of contents: its width (widest line) and height.
    QSize dispone(int ancho, QTextLayout& disposicion) const;
    // Margins around the text, both sides added.
    QSize margenes() const;
};

}  // namespace instalador
